// Background loading: requests, failures and retries, overlapping requests,
// and destruction while the loader waits for the message thread.
#include "PluginFixture.h"

#include "MessagePump.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using kovwin::test::AttachedSpy;
using kovwin::test::PluginTest;
using kovwin::test::pumpMessagesUntil;

// Requests the load of an instrument whose sample is missing and returns
// once the load job is under way: its first progress report has arrived. The
// job then asks the message thread for the sample and waits, since this
// thread delivers nothing more until the test says so.
void startLoadThatWillWaitForTheMessageThread(CKov& processor, kovwin::test::LoadEventSpy& spy, const juce::File& file)
{
    const auto reports = spy.progress.size();
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(pumpMessagesUntil([&] { return spy.progress.size() > reports; }, 5000));
}

class CKovLoading : public PluginTest {
protected:
    CKovLoading()
    {
        good = writeInstrument("Lib/good.tak", "Good");
        other = writeInstrument("Lib/other.tak", "Other");
    }
    juce::File good;
    juce::File other;
};

TEST_F(CKovLoading, SamePathTwiceQueuesOneLoad)
{
    CKov processor;
    AttachedSpy attached(processor);
    processor.loadInstrument(-1, good.getFullPathName());
    processor.loadInstrument(-1, good.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    processor.loadInstrument(-1, good.getFullPathName());
    EXPECT_EQ(attached.loads->requests, 1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return attached.loads->finished == 1; }, 5000));
    EXPECT_EQ(attached.loads->starts.load(), 1);
    EXPECT_TRUE(attached.loads->failures.isEmpty());
    EXPECT_EQ(processor.getLoadedInstrumentPath(), good.getFullPathName());
    EXPECT_FALSE(processor.isLoadingInstrument());
}

TEST_F(CKovLoading, FailedLoadKeepsTheLoadedInstrumentAndCanBeRetried)
{
    const juce::File broken = home().getChildFile("Lib/broken.tak");
    broken.replaceWithText("not an instrument file");
    CKov processor;
    AttachedSpy attached(processor);
    processor.loadInstrument(-1, good.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));

    processor.loadInstrument(-1, broken.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_TRUE(pumpMessagesUntil([&] { return attached.loads->failures.size() == 1; }, 5000));
    EXPECT_EQ(attached.loads->failures[0], broken.getFullPathName());
    EXPECT_FALSE(processor.didLastLoadSucceed());
    EXPECT_EQ(processor.getLoadedInstrumentPath(), good.getFullPathName());
    EXPECT_EQ(processor.getCurrentProgramIndex(), -1);

    // The file is mended: asking again reads it again.
    broken.deleteFile();
    ASSERT_TRUE(good.copyFileTo(broken));
    processor.loadInstrument(-1, broken.getFullPathName());
    EXPECT_EQ(attached.loads->requests, 3);
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_TRUE(processor.didLastLoadSucceed());
    EXPECT_EQ(processor.getLoadedInstrumentPath(), broken.getFullPathName());
}

TEST_F(CKovLoading, ProgramIndexOutsideTheListWithoutPathDoesNothing)
{
    CKov processor;
    AttachedSpy attached(processor);
    processor.loadInstrument(5, {});
    processor.loadInstrument(-1, {});
    EXPECT_FALSE(processor.isLoadingInstrument());
    EXPECT_EQ(attached.loads->requests, 0);
}

TEST_F(CKovLoading, OlderJobEndingBehindANewerRequestLeavesItLoading)
{
    const juce::File first = writeInstrument("Lib/first-missing.tak", "First", "Author", true);
    const juce::File second = writeInstrument("Lib/second-missing.tak", "Second", "Author", true);
    CKov processor;
    processor.setFolderChooser(kovwin::test::cancellingFolderChooser());
    AttachedSpy attached(processor);
    startLoadThatWillWaitForTheMessageThread(processor, *attached.loads, first);
    // The new request queues behind the waiting job without waiting itself.
    processor.loadInstrument(-1, second.getFullPathName());
    EXPECT_EQ(CKovTestPeer::requestedInstrumentPath(processor), second.getFullPathName());

    ASSERT_TRUE(pumpMessagesUntil([&] { return processor.getLoadedInstrumentPath() == first.getFullPathName(); }, 5000));
    // The first job has ended; the second is still to come.
    EXPECT_TRUE(processor.isLoadingInstrument());
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_EQ(processor.getLoadedInstrumentPath(), second.getFullPathName());
}

// The window hears that its load waits for the user before the chooser
// asks (its wait cursor would show over the chooser), once per question.
TEST_F(CKovLoading, ListenersHearOfAMissingSampleBeforeTheUserIsAsked)
{
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true);
    CKov processor;
    AttachedSpy attached(processor);
    juce::StringArray titles;
    juce::StringArray heardWhenAsked;
    processor.setFolderChooser([&](const juce::String& title, const juce::File&,
                                   std::function<void(const juce::File&)> reply) {
        titles.add(title);
        heardWhenAsked = attached.loads->missingSamples;
        reply({});
    });
    processor.loadInstrument(-1, missing.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    ASSERT_EQ(titles.size(), 1);
    ASSERT_EQ(heardWhenAsked.size(), 1);
    EXPECT_TRUE(heardWhenAsked[0].isNotEmpty());
    EXPECT_TRUE(titles[0].endsWith(heardWhenAsked[0])) << titles[0] << " / " << heardWhenAsked[0];
    EXPECT_EQ(attached.loads->missingSamples, heardWhenAsked);
}

TEST_F(CKovLoading, DestructionDuringALoadWaitingForTheMessageThreadReturnsPromptly)
{
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true);
    auto processor = std::make_unique<CKov>();
    processor->setFolderChooser(kovwin::test::cancellingFolderChooser());
    auto spy = std::make_shared<kovwin::test::LoadEventSpy>();
    processor->loadEvents().addListener(spy);
    startLoadThatWillWaitForTheMessageThread(*processor, *spy, missing);
    processor->loadEvents().removeListener(spy.get());

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The pool would otherwise wait its full time-out and kill the thread.
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    // What the loader posted finds the processor gone.
    kovwin::test::pumpPendingMessages();
}

TEST_F(CKovLoading, HostPrepareAndResetDuringARebuildDoNotWaitAndTheRateArrivesAfterIt)
{
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true);
    CKov processor;
    processor.setFolderChooser(kovwin::test::cancellingFolderChooser());
    AttachedSpy attached(processor);
    processor.prepareToPlay(44100.0, 512);
    startLoadThatWillWaitForTheMessageThread(processor, *attached.loads, missing);
    // The loader holds the engine and waits for this thread: neither call
    // may wait for it.
    processor.prepareToPlay(48000.0, 512);
    processor.reset();
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_EQ(CKovTestPeer::engine(processor).sampleRate(), 48000.0f);
}

TEST_F(CKovLoading, ProgressAndRefreshesReachTheEditorOnlyWhileItIsAttached)
{
    CKov processor;
    {
        AttachedSpy attached(processor);
        processor.loadInstrument(-1, good.getFullPathName());
        ASSERT_TRUE(waitForLoad(processor));
        EXPECT_TRUE(pumpMessagesUntil([&] { return attached.loads->finished == 1; }, 5000));
        EXPECT_FALSE(attached.loads->progress.empty());
        EXPECT_EQ(attached.loads->starts.load(), 1);
        // Any thread may report: only a flag is raised, which the editor's
        // timer takes.
        CKovTestPeer::editorRefresh(processor).take();
        processor.settingsApplied();
        EXPECT_TRUE(CKovTestPeer::editorRefresh(processor).take());
        processor.activeGroupsChanged();
        EXPECT_TRUE(CKovTestPeer::editorRefresh(processor).take());
        EXPECT_FALSE(CKovTestPeer::editorRefresh(processor).take());
    }
    // Detached: nothing reaches the old editor, and a load without an editor
    // has no completion step.
    processor.loadInstrument(-1, other.getFullPathName());
    processor.settingsApplied();
    ASSERT_TRUE(waitForLoad(processor));
    kovwin::test::pumpPendingMessages();
    EXPECT_EQ(processor.getLoadedInstrumentPath(), other.getFullPathName());
}

// Two host threads ask for different instruments at the same moment (a
// restore and the controller's program parameter): the request numbered last
// wins, for the loader and for the recorded path alike, and the loading
// state ends.
TEST_F(CKovLoading, RacingRequestsFromTwoThreadsEndWithTheLastRequestLoaded)
{
    constexpr int kRounds = 40;
    const juce::File third = writeInstrument("Lib/third.tak", "Third");
    const juce::StringArray paths { good.getFullPathName(), other.getFullPathName(), third.getFullPathName() };
    CKov processor;
    for (int round = 0; round < kRounds; ++round) {
        // Both ask for an instrument that is not the loaded one.
        juce::StringArray wanted(paths);
        wanted.removeString(processor.getLoadedInstrumentPath());
        std::atomic<bool> go { false };
        auto requestAtOnce = [&](const juce::String& path) {
            return std::thread([&processor, &go, path] {
                while (!go)
                    std::this_thread::yield();
                processor.loadInstrument(-1, path);
            });
        };
        std::thread first = requestAtOnce(wanted[0]);
        std::thread second = requestAtOnce(wanted[1]);
        go = true;
        first.join();
        second.join();

        ASSERT_TRUE(waitForLoad(processor, 5000)) << "round " << round;
        ASSERT_EQ(processor.getLoadedInstrumentPath(), CKovTestPeer::requestedInstrumentPath(processor)) << "round " << round;
        // The winner's job settled the model.
        UserModel::View model;
        processor.getUserModel().read(model);
        ASSERT_NE(model.path, nullptr);
        ASSERT_EQ(juce::String::fromUTF8(model.path->c_str()), processor.getLoadedInstrumentPath());
    }
}

// A listener whose handling of a load's end waits for a progress report
// from another thread: the loader neither waits for the message thread nor
// holds its listeners' lock across a call.
class AskingListener : public kovwin::test::LoadEventSpy {
public:
    explicit AskingListener(CKov& asked) : processor(asked) {}
    void loadFinished(const LoadOutcome& outcome) override
    {
        LoadEventSpy::loadFinished(outcome);
        auto report = std::async(std::launch::async, [this] { return processor.loadProgress(0.5f, {}, {}); });
        answeredDuringRebuild = report.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    bool answeredDuringRebuild = false;

private:
    CKov& processor;
};

TEST_F(CKovLoading, OtherThreadsReportToListenersWithoutWaitingForTheirCallbacks)
{
    const juce::File file = writeInstrument("Lib/one.tak", "One");
    CKov processor;
    auto listener = std::make_shared<AskingListener>(processor);
    processor.loadEvents().addListener(listener);
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_TRUE(pumpMessagesUntil([&] { return listener->finished == 1; }, 5000));
    processor.loadEvents().removeListener(listener.get());
    kovwin::test::pumpPendingMessages();
    EXPECT_EQ(listener->finished, 1);
    EXPECT_TRUE(listener->answeredDuringRebuild);
}

} // namespace
