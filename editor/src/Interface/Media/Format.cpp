/*
 * Divides width and height by their gcd: 1920 by 1080 becomes 16:9 (gcd 120), and 0:0 stays 0:0.
 */
#include "Media/Format.h"

#include <numeric>

namespace Media {

void reduceAspect(long long width, long long height, int& aspectX, int& aspectY)
{
    const long long divisor = std::gcd(width, height);
    if (divisor == 0) {
        aspectX = 0;
        aspectY = 0;
        return;
    }
    aspectX = static_cast<int>(width / divisor);
    aspectY = static_cast<int>(height / divisor);
}

} // namespace Media
