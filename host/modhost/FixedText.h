// A line of text built in a fixed buffer, for signal and crash handlers, where nothing may
// allocate or lock. What does not fit is cut.
#pragma once

#include <cstddef>

namespace host {

class FixedText {
public:
    FixedText& operator<<(const char* text) {
        while (text != nullptr && *text != '\0' && used < sizeof buffer) buffer[used++] = *text++;
        return *this;
    }
    FixedText& operator<<(long long number) {
        if (number < 0) *this << "-";
        unsigned long long value = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && used < sizeof buffer) buffer[used++] = digits[--count];
        return *this;
    }
    FixedText& hex(unsigned long value) {
        *this << "0x";
        for (int shift = 28; shift >= 0; shift -= 4) {
            if (used < sizeof buffer) buffer[used++] = "0123456789ABCDEF"[(value >> shift) & 0xFu];
        }
        return *this;
    }
    const char* data() const { return buffer; }
    std::size_t size() const { return used; }

private:
    char buffer[1024];
    std::size_t used = 0;
};

} // namespace host
