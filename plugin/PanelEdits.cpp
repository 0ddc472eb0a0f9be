#include "plugin/PanelEdits.h"

#include "plugin/CKov.h"

#include <algorithm>

PanelEdits::PanelEdits(CKov& processor)
    : owner(processor)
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
    if (auto* edit = find(control)) {
        ++edit->depth;
        return;
    }
    if (parameters.empty())
        return;
    open.push_back({ control, parameters, 1 });
    beginGestures(parameters);
}

void PanelEdits::changed(Control control, const std::vector<int>& parameters)
{
    if (const auto* edit = find(control)) {
        owner.takeParametersFromModel(edit->parameters);
        return;
    }
    if (parameters.empty())
        return;
    beginGestures(parameters);
    owner.takeParametersFromModel(parameters);
    endGestures(parameters);
}

void PanelEdits::end(Control control)
{
    auto* edit = find(control);
    if (edit == nullptr || --edit->depth > 0)
        return;
    const auto parameters = std::move(edit->parameters);
    open.erase(open.begin() + (edit - open.data()));
    endGestures(parameters);
}

void PanelEdits::endAll()
{
    while (!open.empty()) {
        const auto parameters = std::move(open.back().parameters);
        open.pop_back();
        endGestures(parameters);
    }
}

// A parameter two edits hold (two controls of one field) has one gesture.
void PanelEdits::beginGestures(const std::vector<int>& parameters)
{
    const auto& hostParameters = owner.getParameters();
    holders.resize(static_cast<std::size_t>(hostParameters.size()), 0);
    for (const int index : parameters)
        if (index >= 0 && index < hostParameters.size() && holders[static_cast<std::size_t>(index)]++ == 0)
            hostParameters[index]->beginChangeGesture();
}

void PanelEdits::endGestures(const std::vector<int>& parameters)
{
    const auto& hostParameters = owner.getParameters();
    for (const int index : parameters)
        if (index >= 0 && index < hostParameters.size() && --holders[static_cast<std::size_t>(index)] == 0)
            hostParameters[index]->endChangeGesture();
}
