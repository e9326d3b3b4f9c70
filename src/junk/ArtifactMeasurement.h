#pragma once

#include "maintenance/artifacts/ArtifactScanner.h"

// One rebuildable folder of a developer project (build output, dependency
// caches, a virtual environment), as the developer-artifact scan measures it.
// System Junk offers these beside its own findings.
using ArtifactMeasurement = ArtifactScanner::Measurement;
