#include "base/json_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvi {

namespace {

// The length of the JSON number at the start of `s` (RFC 8259 grammar), or 0 when none starts there.
std::size_t json_number_length(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < s.size() && s[i] == '-')
        ++i;
    if (i < s.size() && s[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0)
            return 0;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return 0;
    }
    return i;
}

// Whether a valid JSON number is beyond the range of a double (its decimal exponent is above 308).
// Numbers too small for one become 0 and cause no trouble.
bool beyond_double(std::string_view number) {
    std::size_t i = number[0] == '-' ? 1 : 0;
    // The position of the first significant digit relative to the decimal point.
    long magnitude = 0;
    bool significant = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        char c = number[i];
        if (c == '.') {
            for (++i; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
                if (significant)
                    break;
                if (number[i] != '0') {
                    significant = true;
                    break;
                }
                --magnitude;
            }
            break;
        }
        if (c != '0' || significant) {
            significant = true;
            ++magnitude;
        }
    }
    if (!significant)
        return false; // zero, whatever its exponent
    auto e = number.find_first_of("eE");
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        bool negative = number[j] == '-';
        if (number[j] == '+' || number[j] == '-')
            ++j;
        for (; j < number.size(); ++j)
            exponent = std::min(exponent * 10 + (number[j] - '0'), 1'000'000L);
        if (negative)
            exponent = -exponent;
    }
    if (magnitude + exponent != 309)
        return magnitude + exponent > 309;
    // Just at the edge: let the conversion tell (it does not depend on the locale).
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc::result_out_of_range || !std::isfinite(value);
}

} // namespace

std::string with_finite_numbers(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char c = bytes[i];
        if (c == '"') {
            // Copy the string through, escapes included.
            std::size_t j = i + 1;
            while (j < bytes.size() && bytes[j] != '"')
                j += bytes[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, bytes.size());
            out.append(bytes.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t n = json_number_length(bytes.substr(i));
            if (n == 0)
                n = 1;
            std::string_view token = bytes.substr(i, n);
            if (json_number_length(token) == n && beyond_double(token))
                out.append("0.0");
            else
                out.append(token);
            i += n;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}


} // namespace orvi
