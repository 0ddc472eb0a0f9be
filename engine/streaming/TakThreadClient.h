#pragma once

// What the shared disk-streaming thread calls on each registered engine when
// it wakes: refill the stream buffers of its streaming voices.
class TakThreadClient {
public:
    virtual void refillStreams() = 0;

protected:
    // Engines are never deleted through this interface.
    ~TakThreadClient() = default;
};
