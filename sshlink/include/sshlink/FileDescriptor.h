/*
 * Holds a descriptor as a plain int, -1 meaning none, and closes it on destruction, on Reset and
 * before another is moved in. Moving goes through Release, which leaves the source at -1, so one
 * number never gets closed twice.
 */
#pragma once
// Owns one file descriptor.

#include <unistd.h>

namespace sshlink {

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int Fd) : Fd(Fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& Other) noexcept : Fd(Other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept
    {
        // Without this test a self-move would close the descriptor and end up with -1.
        if (this != &Other) {
            Reset();
            Fd = Other.Release();
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    int Release()
    {
        int fd = Fd;
        Fd = -1;
        return fd;
    }
    void Reset()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

private:
    int Fd = -1;
};

} // namespace sshlink
