// The window manager's small helpers: rectangles, and wsprintfA's formatted text with the
// conversions the platform documents for it (no floating point). Like the platform's, one call
// writes at most 1024 bytes, the terminating zero included.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t OutputLimit = 1024;

class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}

    void Put(char character)
    {
        if (length_ < OutputLimit - 1) {
            buffer_[length_++] = character;
        }
    }
    void Put(const char* text, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            Put(text[i]);
        }
    }
    void Repeat(char character, std::size_t count)
    {
        for (std::size_t i = 0; i < count && length_ < OutputLimit - 1; ++i) {
            Put(character);
        }
    }
    int Finish()
    {
        buffer_[length_] = '\0';
        return static_cast<int>(length_);
    }

private:
    char* buffer_;
    std::size_t length_ = 0;
};

struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool alternate = false;
    std::size_t width = 0;
    int precision = -1;      // -1: none given
    bool shortValue = false; // 'h': the argument is taken as 16 bits
};

// A field of prefix (sign, 0x) and body, padded to the width with spaces or, between prefix
// and body, with zeros.
void PutField(Output& output, const Conversion& conversion, const char* prefix, const char* body,
              std::size_t bodyLength, std::size_t leadingZeros)
{
    const std::size_t prefixLength = std::strlen(prefix);
    const std::size_t length = prefixLength + leadingZeros + bodyLength;
    const std::size_t padding = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.leftAlign && !conversion.zeroPad) {
        output.Repeat(' ', padding);
    }
    output.Put(prefix, prefixLength);
    output.Repeat('0', leadingZeros + (!conversion.leftAlign && conversion.zeroPad ? padding : 0));
    output.Put(body, bodyLength);
    if (conversion.leftAlign) {
        output.Repeat(' ', padding);
    }
}

void PutNumber(Output& output, Conversion conversion, unsigned value, bool negative, unsigned base,
               bool upper)
{
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    std::size_t count = 0;
    do {
        digits[count++] = digitSet[value % base];
        value /= base;
    } while (value != 0);
    char body[16];
    for (std::size_t i = 0; i < count; ++i) {
        body[i] = digits[count - 1 - i];
    }
    std::size_t leadingZeros = 0;
    if (conversion.precision >= 0) {
        // A precision gives the least number of digits, and turns zero padding off.
        const auto precision = static_cast<std::size_t>(conversion.precision);
        leadingZeros = precision > count ? precision - count : 0;
        conversion.zeroPad = false;
    }
    const char* prefix = negative ? "-" : "";
    if (conversion.alternate && base == 16) {
        prefix = upper ? "0X" : "0x";
    }
    PutField(output, conversion, prefix, body, count, leadingZeros);
}

// Reads a conversion's flags, width, precision and size, leaving `at` on its type letter.
// Widths and precisions beyond what one call can write are cut to that.
Conversion ReadConversion(const char*& at)
{
    Conversion conversion;
    for (;; ++at) {
        if (*at == '-') {
            conversion.leftAlign = true;
        } else if (*at == '0') {
            conversion.zeroPad = true;
        } else if (*at == '#') {
            conversion.alternate = true;
        } else {
            break;
        }
    }
    for (; *at >= '0' && *at <= '9'; ++at) {
        conversion.width = conversion.width < OutputLimit
                               ? conversion.width * 10 + static_cast<std::size_t>(*at - '0')
                               : OutputLimit;
    }
    if (*at == '.') {
        conversion.precision = 0;
        for (++at; *at >= '0' && *at <= '9'; ++at) {
            conversion.precision = conversion.precision < static_cast<int>(OutputLimit)
                                       ? conversion.precision * 10 + (*at - '0')
                                       : static_cast<int>(OutputLimit);
        }
    }
    // The platform's long is 32 bits, as our LONG is, so 'l' reads what no prefix reads.
    if (*at == 'l') {
        ++at;
    } else if (*at == 'h') {
        conversion.shortValue = true;
        ++at;
    }
    return conversion;
}

// Writes one conversion of the type, taking its argument, if it has one, from `arguments`.
void PutConversion(Output& output, Conversion conversion, char type, va_list& arguments)
{
    switch (type) {
    case 'd':
    case 'i': {
        int value = va_arg(arguments, int);
        if (conversion.shortValue) {
            value = static_cast<short>(value);
        }
        // The magnitude of INT_MIN fits an unsigned.
        const unsigned magnitude =
            value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        PutNumber(output, conversion, magnitude, value < 0, 10, false);
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        unsigned value = va_arg(arguments, unsigned);
        if (conversion.shortValue) {
            value = static_cast<unsigned short>(value);
        }
        PutNumber(output, conversion, value, false, type == 'u' ? 10 : 16, type == 'X');
        break;
    }
    case 'c': {
        const char character = static_cast<char>(va_arg(arguments, int));
        conversion.zeroPad = false;
        PutField(output, conversion, "", &character, 1, 0);
        break;
    }
    case 's': {
        const char* text = va_arg(arguments, const char*);
        if (text == nullptr) {
            text = "(null)";
        }
        // A precision is the most characters taken, so an unterminated text is safe with one.
        std::size_t length = 0;
        while ((conversion.precision < 0 || length < static_cast<std::size_t>(conversion.precision)) &&
               text[length] != '\0') {
            ++length;
        }
        conversion.zeroPad = false;
        PutField(output, conversion, "", text, length, 0);
        break;
    }
    default:
        // '%%', and any character that names no conversion, stands for itself.
        output.Put(type);
        break;
    }
}

} // namespace

extern "C" {

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (lprc == nullptr) {
        return FALSE;
    }
    lprc->left = xLeft;
    lprc->top = yTop;
    lprc->right = xRight;
    lprc->bottom = yBottom;
    return TRUE;
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    if (buffer == nullptr) {
        return 0;
    }
    Output output(buffer);
    if (format == nullptr) {
        return output.Finish();
    }
    va_list arguments;
    va_start(arguments, format);
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            output.Put(*at);
            continue;
        }
        ++at;
        const Conversion conversion = ReadConversion(at);
        if (*at == '\0') {
            // A lone '%' at the end of the format.
            break;
        }
        PutConversion(output, conversion, *at, arguments);
    }
    va_end(arguments);
    return output.Finish();
}

} // extern "C"
