// The LV2 plug-ins' C entry points: the processor behind control ports, and behind 1.1's patch
// properties for projects saved with 1.1 (Instance). Both save and restore the same state.

#include "lv2/DescriptorTable.h"
#include "lv2/Lv2Instance.h"

#include <cstring>

namespace sorvel::lv2
{
namespace
{
Instance& instance (LV2_Handle h) { return *static_cast<Instance*> (h); }

template <bool legacy>
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try
    {
        return Instance::create (legacy, rate, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort (LV2_Handle h, std::uint32_t port, void* data) { instance (h).connect (port, data); }
void activate (LV2_Handle h) { instance (h).activate(); }
void run (LV2_Handle h, std::uint32_t n) { instance (h).run (n); }
void deactivate (LV2_Handle h) { instance (h).deactivate(); }
void cleanup (LV2_Handle h) { delete &instance (h); }

LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                       const LV2_Feature* const*)
{
    return instance (h).save (store, handle);
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t,
                          const LV2_Feature* const*)
{
    return instance (h).restore (retrieve, handle);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptors[] = {
    { pluginUri, instantiate<false>, connectPort, activate, run, deactivate, cleanup, extensionData },
    { legacyUri, instantiate<true>, connectPort, activate, run, deactivate, cleanup, extensionData },
};
} // namespace
} // namespace sorvel::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return sorvel::lv2::entryOf (sorvel::lv2::descriptors, index);
}
