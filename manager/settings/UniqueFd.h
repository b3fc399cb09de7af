/*
 * Ties a file descriptor to an object that can be moved but not copied, so that a single owner
 * closes it.
 */
#pragma once

#include <utility>

#include <unistd.h>

// Owns one file descriptor and closes it.
class TUniqueFd {
public:
    explicit TUniqueFd(int iFd = -1) : iHeld(iFd) {}
    ~TUniqueFd()
    {
        if (iHeld >= 0)
            close(iHeld);
    }
    TUniqueFd(TUniqueFd&& Other) noexcept : iHeld(std::exchange(Other.iHeld, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& Other) noexcept
    {
        // The former descriptor passes to Other and is closed when Other is destroyed.
        std::swap(iHeld, Other.iHeld);
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return iHeld; }
    bool IsOpen() const { return iHeld >= 0; }

private:
    int iHeld;
};
