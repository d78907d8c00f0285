/*
 * Turns OpenSSL's error queue into message text for exceptions, taking the most recent error and
 * then clearing the queue so later messages do not repeat it.
 */
#include "platform/codesign/OpenSsl.h"

#include <openssl/err.h>

namespace platform::codesign::openssl {

std::string lastError(const std::string& fallback)
{
    unsigned long code = ERR_peek_last_error();
    std::string text = fallback;
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

} // namespace platform::codesign::openssl
