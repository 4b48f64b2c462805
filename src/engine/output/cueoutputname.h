#pragma once

#include "engine/mix/cuelayout.h"

#include <QString>

// The headphone output as the settings name it ([Audio] CueOutput): "" none, "split" or
// "channels34". A name the engine does not know gives no headphones.
CueLayout CueLayoutNamed(const QString& name);
QString CueOutputName(CueLayout layout);
