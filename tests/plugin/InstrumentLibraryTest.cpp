// The instrument library replaced by rescans while a host thread reads the
// programs, as JUCE's VST3 controller does from its program parameter.
#include "PluginFixture.h"

#include <atomic>
#include <thread>

namespace {

using kovwin::test::PluginTest;

constexpr int kRescans = 200;

class LibraryRescan : public PluginTest {};

TEST_F(LibraryRescan, HostReadsBesideRescansSeeOneWholeLibraryEachTime)
{
    // Two libraries of different sizes, told apart by their names.
    const juce::StringArray small { "Small 0", "Small 1" };
    const juce::StringArray large { "Large 0", "Large 1", "Large 2", "Large 3" };
    for (int i = 0; i < small.size(); ++i)
        writeInstrument("Small/" + juce::String(i) + ".tak", small[i]);
    for (int i = 0; i < large.size(); ++i)
        writeInstrument("Large/" + juce::String(i) + ".tak", large[i]);
    const juce::String smallPath = folder("Small").getFullPathName();
    const juce::String largePath = folder("Large").getFullPathName();
    storeInstrumentFolder(smallPath);
    CKov processor;

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::atomic<int> mixed { 0 };
    std::thread host([&] {
        while (!done) {
            // Each call takes one library: a listed index names that
            // library's program, an index past it names none.
            for (int i = -1; i <= large.size(); ++i) {
                const juce::String name = processor.getProgramName(i);
                const bool fits = (i >= 0 && i < small.size() && name == small[i])
                                  || (i >= 0 && i < large.size() && name == large[i])
                                  || (name.isEmpty() && (i < 0 || i >= small.size()));
                if (!fits)
                    ++mixed;
            }
            const int count = processor.getNumPrograms();
            const int current = processor.getCurrentProgram();
            if ((count != small.size() && count != large.size()) || current < 0 || current >= large.size())
                ++mixed;
            processor.setCurrentProgram(1);

            // The editor's view: files and names of the same scan.
            const auto library = processor.instrumentLibrary();
            const bool isLarge = CKovTestPeer::searchPath(*library) == largePath;
            const juce::StringArray& expected = isLarge ? large : small;
            if ((!isLarge && CKovTestPeer::searchPath(*library) != smallPath) || library->size() != expected.size())
                ++mixed;
            for (int i = 0; i < library->size(); ++i)
                if (library->name(i) != expected[i] || !library->file(i).isAChildOf(CKovTestPeer::searchPath(*library)))
                    ++mixed;
            ++reads;
        }
    });
    while (reads == 0)
        std::this_thread::yield();
    for (int scan = 0; scan < kRescans; ++scan)
        processor.scanInstrumentFolder(scan % 2 == 0 ? largePath : smallPath);
    done = true;
    host.join();

    EXPECT_EQ(mixed, 0) << "of " << reads << " rounds of reads";
    EXPECT_EQ(processor.getNumPrograms(), small.size());
    EXPECT_TRUE(waitForLoad(processor));
}

} // namespace
