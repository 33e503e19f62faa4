// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/closest_name.h"

#include <algorithm>
#include <cctype>

namespace vidmora {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Edits from A to B, a swap of two neighbours counting as one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::string ClosestName(const std::string& name, const std::vector<std::string>& names) {
    const std::string typed = Lower(name);
    std::string closest;
    std::size_t best = 0;
    for (const std::string& candidate : names) {
        const std::size_t distance = EditDistance(typed, Lower(candidate));
        if (closest.empty() || distance < best) {
            closest = candidate;
            best = distance;
        }
    }
    // A third of the name may be wrong, at least one letter of a short one.
    const std::size_t allowed = std::max<std::size_t>(1, typed.size() / 3);
    return !closest.empty() && best <= allowed ? closest : std::string();
}

} // namespace vidmora
