#pragma once

#include <atomic>
#include <thread>

namespace kovwin {

// Keeps short writers (host parameter changes, state saves) out of the
// engine while the loader rebuilds it, without ever making a writer wait: a
// writer that arrives during a rebuild is turned away. The loader waits only
// for writers already inside, which never wait for anything themselves.
class RebuildGate {
public:
    // Any thread: inside the gate for the entry's life when it converts to true.
    class Entry {
    public:
        explicit Entry(RebuildGate& gate) : owner(gate)
        {
            owner.writers.fetch_add(1);
            admitted = !owner.rebuilding.load();
        }
        ~Entry() { owner.writers.fetch_sub(1); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        explicit operator bool() const { return admitted; }

    private:
        RebuildGate& owner;
        bool admitted = false;
    };

    // Loader thread: closes the gate and waits for the writers inside.
    void beginRebuild()
    {
        rebuilding.store(true);
        while (writers.load() != 0)
            std::this_thread::yield();
    }
    void endRebuild() { rebuilding.store(false); }

private:
    // Sequentially consistent on both sides: a writer that saw the gate open
    // is counted before the loader reads the count.
    std::atomic<int> writers { 0 };
    std::atomic<bool> rebuilding { false };
};

} // namespace kovwin
