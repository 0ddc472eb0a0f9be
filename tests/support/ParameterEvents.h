#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace kovwin::test {

// What a host hears of a processor's parameters, in order: gesture begins
// and ends, and values. Header-only: the in-process tests and the VST3 test
// host (each with its own JUCE) both listen with it.
class ParameterEvents : public juce::AudioProcessorListener {
public:
    enum class Kind { begin, value, end, valuesChanged };
    struct Event {
        Kind kind;
        int index;
        float value;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        record({ Kind::value, index, value });
    }
    // A program change is the processor's word that every value may have
    // moved (the VST3 wrapper restarts the host's values on it). Counted;
    // heard in order among the events too where a test asks for it.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.programChanged)
            return;
        ++programChangeCount;
        // The user's own choice of what plays (the wrapper makes it an edit
        // of the program parameter).
        if (details.nonParameterStateChanged)
            ++userChoiceCount;
        if (hearsValueNotices)
            record({ Kind::valuesChanged, -1, 0.0f });
    }
    int programChanges() const { return programChangeCount.load(); }
    int userChoices() const { return userChoiceCount.load(); }
    std::atomic<bool> hearsValueNotices { false };
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        record({ Kind::begin, index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        record({ Kind::end, index, 0.0f });
    }

    // What was heard since the last call.
    std::vector<Event> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(events, {});
    }

    // "begin 3; value 3 = 0.5; end 3; "
    static juce::String describe(const std::vector<Event>& heard)
    {
        juce::String text;
        for (const auto& event : heard) {
            if (event.kind == Kind::valuesChanged) {
                text << "values changed; ";
                continue;
            }
            text << (event.kind == Kind::begin ? "begin " : event.kind == Kind::end ? "end " : "value ") << event.index;
            if (event.kind == Kind::value)
                text << " = " << event.value;
            text << "; ";
        }
        return text;
    }

    // One user edit of these parameters as a host must hear it: each one's
    // gesture begins, then values of these parameters only (at least one
    // each), then each one's gesture ends. Empty when the events are that;
    // otherwise what was heard.
    static juce::String editProblem(const std::vector<Event>& heard, const std::vector<int>& parameters)
    {
        const std::size_t n = parameters.size();
        bool fits = n > 0 && heard.size() >= 3 * n;
        for (std::size_t i = 0; fits && i < n; ++i)
            fits = heard[i].kind == Kind::begin && heard[i].index == parameters[i]
                && heard[heard.size() - n + i].kind == Kind::end && heard[heard.size() - n + i].index == parameters[i];
        for (std::size_t i = n; fits && i < heard.size() - n; ++i)
            fits = heard[i].kind == Kind::value
                && std::find(parameters.begin(), parameters.end(), heard[i].index) != parameters.end();
        for (std::size_t i = 0; fits && i < n; ++i)
            fits = lastValue(heard, parameters[i]) >= 0.0f;
        return fits ? juce::String() : "heard: " + describe(heard);
    }

    // The last value heard of a parameter; -1 when none.
    static float lastValue(const std::vector<Event>& heard, int parameter)
    {
        for (auto event = heard.rbegin(); event != heard.rend(); ++event)
            if (event->kind == Kind::value && event->index == parameter)
                return event->value;
        return -1.0f;
    }

private:
    void record(const Event& event)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }

    std::mutex mutex;
    std::atomic<int> programChangeCount { 0 };
    std::atomic<int> userChoiceCount { 0 };
    std::vector<Event> events;
};

} // namespace kovwin::test
