#pragma once

#include <QString>

// The Size column: whole kilobytes, fraction dropped, as in "0KB" for 1023 bytes and "1KB" for
// 1024 to 2047.
QString FileSizeText(qint64 bytes);

// The total-size pane: kilobytes with two decimals, or megabytes once the kilobytes exceed 1024
// ("1024.00KB" for 1048576 bytes, "1.00MB" for one byte more). The decimal separator is the
// user's. The total is summed as a 32-bit float, as the listing does.
QString TotalSizeText(float totalBytes);
