/*
 * Keeps one open edit per control and counts, per host parameter, how many open edits hold its
 * gesture, so the host hears one begin and one end however many controls share a parameter.
 */
#include "plugin/PanelEdits.h"

#include "plugin/HostParameterSync.h"
#include "plugin/MessageThreadRule.h"

#include <algorithm>

PanelEdits::PanelEdits(HostParameterSync& parameterSync)
    : sync(parameterSync)
{
}

PanelEdits::~PanelEdits() = default;

PanelEdits::Edit* PanelEdits::find(Control control)
{
    const auto edit = std::find_if(open.begin(), open.end(), [control](const Edit& e) { return e.control == control; });
    return edit == open.end() ? nullptr : &*edit;
}

void PanelEdits::begin(Control control, const std::vector<int>& parameters)
{
    kovwin::expectMessageManagerLocked("PanelEdits::begin");
    // A control already open only deepens its edit; the parameters passed again are ignored and
    // the first begin's list stays.
    if (auto* edit = find(control)) {
        ++edit->depth;
        return;
    }
    // No edit is recorded, so the matching end finds nothing and returns.
    if (parameters.empty())
        return;
    open.push_back({ control, parameters, 1 });
    beginGestures(parameters);
}

void PanelEdits::changed(Control control, const std::vector<int>& parameters)
{
    kovwin::expectMessageManagerLocked("PanelEdits::changed");
    // An open edit reports its own parameters, not the ones passed now.
    if (const auto* edit = find(control)) {
        sync.takeFromModel(edit->parameters);
        return;
    }
    if (parameters.empty())
        return;
    // With no open edit, the value gets a one-shot gesture: a wheel step on a control driving
    // parameter 3 sends begin 3, the value, then end 3.
    beginGestures(parameters);
    sync.takeFromModel(parameters);
    endGestures(parameters);
}

void PanelEdits::end(Control control)
{
    kovwin::expectMessageManagerLocked("PanelEdits::end");
    auto* edit = find(control);
    if (edit == nullptr || --edit->depth > 0)
        return;
    // Moved out before the erase, which invalidates edit.
    const auto parameters = std::move(edit->parameters);
    open.erase(open.begin() + (edit - open.data()));
    endGestures(parameters);
}

void PanelEdits::endAll()
{
    kovwin::expectMessageManagerLocked("PanelEdits::endAll");
    while (!open.empty()) {
        const auto parameters = std::move(open.back().parameters);
        open.pop_back();
        endGestures(parameters);
    }
}

// A parameter two edits hold (two controls of one field) has one gesture.
void PanelEdits::beginGestures(const std::vector<int>& parameters)
{
    holders.resize(static_cast<std::size_t>(sync.size()), 0);
    for (const int index : parameters)
        if (index >= 0 && index < sync.size() && holders[static_cast<std::size_t>(index)]++ == 0)
            sync.beginGesture(index);
}

void PanelEdits::endGestures(const std::vector<int>& parameters)
{
    for (const int index : parameters)
        if (index >= 0 && index < sync.size() && --holders[static_cast<std::size_t>(index)] == 0)
            sync.endGesture(index);
}
