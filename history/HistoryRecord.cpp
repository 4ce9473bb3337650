// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRecord.h"

#include <cmath>

namespace qm52::history {

// Turns temperatures into the whole numbers the database holds and back, 21.0625 becoming 210625,
// and folds a reading's quality and failure name into one text that QualityOf sorts again.
std::int64_t ToStoredUnits(double degrees) {
    return static_cast<std::int64_t>(std::llround(degrees * StoredUnitsPerDegree));
}

double FromStoredUnits(std::int64_t units) {
    return static_cast<double>(units) / StoredUnitsPerDegree;
}

std::string QualityText(Quality quality, const std::string& failure) {
    switch (quality) {
        case Quality::Valid:
            return "Valid";
        case Quality::Gone:
            return "Gone";
        case Quality::Failed:
            break;
    }
    return failure.empty() ? "Failed" : failure;
}

// Any text but these two counts as a failure's name, so no failure may be called "Valid" or
// "Gone".
Quality QualityOf(const std::string& text) {
    if (text == "Valid") return Quality::Valid;
    if (text == "Gone") return Quality::Gone;
    return Quality::Failed;
}

}  // namespace qm52::history
