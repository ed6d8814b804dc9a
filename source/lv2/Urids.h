#pragma once

#include "wrappers/ControlPorts.h"
#include "lv2/Lv2Description.h"

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <array>

namespace sorvel::lv2
{
/** The URIDs the plug-in and its UI use, mapped once when an instance is made (mapping may allocate,
    so the audio thread never maps). */
struct Urids
{
    explicit Urids (LV2_URID_Map& m)
    {
        auto id = [&m] (const char* uri) { return m.map (m.handle, uri); };
        atomString = id (LV2_ATOM__String);
        atomFloat = id (LV2_ATOM__Float);
        atomDouble = id (LV2_ATOM__Double);
        atomInt = id (LV2_ATOM__Int);
        atomLong = id (LV2_ATOM__Long);
        atomUrid = id (LV2_ATOM__URID);
        atomObject = id (LV2_ATOM__Object);
        atomBlank = id (LV2_ATOM__Blank);
        atomSequence = id (LV2_ATOM__Sequence);
        atomEventTransfer = id (LV2_ATOM__eventTransfer);
        patchSet = id (LV2_PATCH__Set);
        patchGet = id (LV2_PATCH__Get);
        patchProperty = id (LV2_PATCH__property);
        patchValue = id (LV2_PATCH__value);
        stateKey = id (lv2::stateKey().c_str());
        editorWidthKey = id (lv2::editorWidthKey().c_str());
        for (size_t i = 0; i < wrappers::controlPorts.size(); ++i)
            properties[i] = id (legacy::propertyUri (wrappers::controlPorts[i].parameter).c_str());
    }

    LV2_URID atomString, atomFloat, atomDouble, atomInt, atomLong, atomUrid, atomObject, atomBlank, atomSequence,
        atomEventTransfer, patchSet, patchGet, patchProperty, patchValue, stateKey, editorWidthKey;

    /** 1.1's patch property of each parameter, in the control ports' order. */
    std::array<LV2_URID, wrappers::controlPorts.size()> properties;
};
} // namespace sorvel::lv2
