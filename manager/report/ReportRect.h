#pragma once

// A rectangle with inclusive edges, as the hit tests use it. An empty
// rectangle (a box that was not laid out) contains no point.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const
    {
        return !IsEmpty() && x >= Left && x <= Right && y >= Top && y <= Bottom;
    }
    void Clear() { *this = TRect(); }
    friend bool operator==(const TRect&, const TRect&) = default;
};
