#pragma once

// The host's side of a VST3 session, as small as the SDK's interfaces allow: streams, attribute lists,
// messages, the host application, a component handler and one block's parameter changes.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace sorvel::vst3host
{
using namespace Steinberg;

/** Reference counting for the small host-side objects below. */
#define SORVEL_REFCOUNT                                                     \
    uint32 PLUGIN_API addRef() override { return ++refCount; }              \
    uint32 PLUGIN_API release() override                                    \
    {                                                                       \
        if (--refCount == 0) { delete this; return 0; }                     \
        return refCount;                                                    \
    }                                                                       \
    uint32 refCount = 1;

template <typename Interface>
tresult queryOne (Interface* self, const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

class MemoryStream final : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> bytes) : data (std::move (bytes)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<IBStream> (this, iid, obj); }
    SORVEL_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min<size_t> ((size_t) std::max (numBytes, 0), data.size() - position);
        std::memcpy (buffer, data.data() + position, (size_t) n);
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (position + (size_t) numBytes > data.size())
            data.resize (position + (size_t) numBytes);
        std::memcpy (data.data() + position, buffer, (size_t) numBytes);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
        if (base + pos < 0)
            return kInvalidArgument;
        position = (size_t) (base + pos);
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = (int64) position;
        return kResultOk;
    }

    std::vector<char> data;
    size_t position = 0;
};

class AttributeList final : public Vst::IAttributeList
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IAttributeList> (this, iid, obj); }
    SORVEL_REFCOUNT

    tresult PLUGIN_API setInt (AttrID id, int64 value) override { ints[id] = value; return kResultOk; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override { return lookUp (ints, id, value); }
    tresult PLUGIN_API setFloat (AttrID id, double value) override { floats[id] = value; return kResultOk; }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override { return lookUp (floats, id, value); }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultOk; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 size) override
    {
        binaries[id].assign ((const char*) data, (const char*) data + size);
        return kResultOk;
    }
    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& size) override
    {
        auto it = binaries.find (id);
        if (it == binaries.end())
            return kResultFalse;
        data = it->second.data();
        size = (uint32) it->second.size();
        return kResultOk;
    }

    template <typename Value>
    static tresult lookUp (const std::map<std::string, Value>& values, AttrID id, Value& value)
    {
        const auto it = values.find (id);
        if (it == values.end())
            return kResultFalse;
        value = it->second;
        return kResultOk;
    }

    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::vector<char>> binaries;
};

class Message final : public Vst::IMessage
{
public:
    ~Message() { attributes->release(); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IMessage> (this, iid, obj); }
    SORVEL_REFCOUNT

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

    std::string id;
    AttributeList* attributes = new AttributeList();
};

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IHostApplication> (this, iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Sorvel test host";
        int i = 0;
        for (; text[i] != 0; ++i)
            name[i] = (Vst::TChar) text[i];
        name[i] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (iid, Vst::IMessage::iid))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (iid, Vst::IAttributeList::iid))
        {
            *obj = static_cast<Vst::IAttributeList*> (new AttributeList());
            return kResultOk;
        }
        *obj = nullptr;
        return kResultFalse;
    }
};

class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IComponentHandler> (this, iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

/** One parameter's points for one block. */
class ParamValueQueue final : public Vst::IParamValueQueue
{
public:
    ParamValueQueue (Vst::ParamID p, Vst::ParamValue v) : id (p), value (v) {}
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IParamValueQueue> (this, iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        v = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id;
    Vst::ParamValue value;
};

class ParameterChanges final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IParameterChanges> (this, iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    std::vector<ParamValueQueue> queues;
};

template <typename T>
T* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (T::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<T*> (result);
}
} // namespace sorvel::vst3host
