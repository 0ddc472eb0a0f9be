#include "engine/MGroup.h"

MGroup::MGroup()
    : settings(MGroupSettings::defaults())
{
}

MGroup::~MGroup()
{
    clearZones();
}

void MGroup::clearZones()
{
    // One at a time, in order: each zone's destructor stops the voices first.
    for (auto& zone : zones)
        zone.reset();
    zones.clear();
}
