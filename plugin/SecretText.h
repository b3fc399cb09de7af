#pragma once
// Bytes of a password. The buffer is overwritten before it is let go or
// reused, and never moves while it holds a password, so no copy is left
// behind in freed memory.

#include <string>
#include <string_view>

namespace vantor {

class TSecretText {
public:
    TSecretText() = default;
    ~TSecretText() { Wipe(); }
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;

    void Assign(std::string_view Bytes);
    // The same from UTF-16, converted straight into the buffer.
    void AssignUtf16(std::u16string_view Text);
    void Wipe();

    std::string_view View() const { return sBytes; }
    bool Empty() const { return sBytes.empty(); }

private:
    std::string sBytes;
};

// Overwrites the whole buffer of Text (its capacity, not only its length)
// and empties it.
void WipeString(std::string& Text);
void WipeString(std::u16string& Text);

// Wipes a string that held a secret when the scope ends, however it ends.
class TWipeAtExit {
public:
    explicit TWipeAtExit(std::string& Text) : Text(Text) {}
    ~TWipeAtExit() { WipeString(Text); }
    TWipeAtExit(const TWipeAtExit&) = delete;
    TWipeAtExit& operator=(const TWipeAtExit&) = delete;

private:
    std::string& Text;
};

} // namespace vantor
