#include "platform/log/Format.h"

#include "platform/log/Escape.h"

namespace platform::log {

namespace {

enum class Privacy { unspecified, publicValue, privateValue };

constexpr std::string_view redacted = "<private>";

bool isConversion(char c)
{
    return c == 's' || c == 'd' || c == 'i' || c == 'u' || c == '@' || c == 'x' || c == 'f';
}

} // namespace

std::string render(std::string_view format, std::span<const Argument> arguments)
{
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        Privacy privacy = Privacy::unspecified;
        if (j < format.size() && format[j] == '{') {
            const auto close = format.find('}', j);
            if (close == std::string_view::npos) {
                out += format.substr(i);
                break;
            }
            const auto annotation = format.substr(j + 1, close - j - 1);
            if (annotation.starts_with("public"))
                privacy = Privacy::publicValue;
            else if (annotation.starts_with("private"))
                privacy = Privacy::privateValue;
            j = close + 1;
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z' || format[j] == 'q'))
            ++j;
        if (j >= format.size() || !isConversion(format[j])) {
            out += format.substr(i, j - i);
            i = j - 1;
            continue;
        }
        i = j;
        if (next >= arguments.size()) {
            out += "(null)";
            continue;
        }
        const Argument& argument = arguments[next++];
        const bool isPublic = privacy == Privacy::publicValue
            || (privacy == Privacy::unspecified && argument.kind() == Argument::Kind::number);
        if (isPublic)
            out += escapeControlCharacters(argument.text());
        else
            out += redacted;
    }
    return out;
}

} // namespace platform::log
