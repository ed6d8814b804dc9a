// The LV2 UI: the editor, embedded in the host's window, on the processor the host's instance-access
// feature hands over. The editor changes the processor's parameters directly, as in every format;
// what the host must hear of it (the values, inside touch gestures, so that it records automation) is
// queued here and passed on from the host's own UI thread, where LV2 wants it, when the host calls idle.

#include "lv2/DescriptorTable.h"
#include "lv2/Features.h"
#include "lv2/HostKeys.h"
#include "lv2/Lv2Instance.h"
#include "lv2/PatchMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::lv2
{
namespace
{
class Ui : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    Ui (Instance& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, void* parent,
        const LV2UI_Resize* resizeFeature, const LV2UI_Touch* touchFeature)
        : dsp (instance), write (writeFunction), controller (hostController), hostResize (resizeFeature), touch (touchFeature)
    {
        MessageThread::call ([this, parent] {
            // One editor per processor: a second UI on the same instance would share its owner.
            if (dsp.getProcessor().getActiveEditor() != nullptr)
                return;
            editor.reset (dsp.getProcessor().createEditorIfNeeded());
            editor->addToDesktop (0, parent);
            editor->setVisible (true);
            hostKeys.emplace (*editor, (unsigned long) reinterpret_cast<std::uintptr_t> (parent));
            editor->addComponentListener (this);
            dsp.getProcessor().addListener (this);
            size = { editor->getWidth(), editor->getHeight() };
        });
        if (editor == nullptr)
            throw AlreadyOpen();
        if (hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, size.x, size.y);
    }

    struct AlreadyOpen {};

    ~Ui() override
    {
        MessageThread::call ([this] {
            hostKeys.reset();
            editor->removeComponentListener (this);
            dsp.getProcessor().editorBeingDeleted (editor.get());
            editor.reset(); // ends a drag still open, whose gesture end is queued
            dsp.getProcessor().removeListener (this);
        });
        // The host hears the end of every gesture the editor had open, and no parameter stays held.
        idle();
        for (std::size_t i = 0; i < controlPorts.size(); ++i)
            dsp.getParameters().setHeldByEditor (i, false);
    }

    LV2UI_Widget widget() const { return editor->getWindowHandle(); }

    /** On the host's UI thread: passes on what the editor did since the last call. */
    int idle()
    {
        std::vector<Event> events;
        juce::Point<int> newSize;
        {
            const std::lock_guard<std::mutex> guard (lock);
            events.swap (pending);
            newSize = std::exchange (pendingSize, {});
        }
        for (const auto& e : events)
        {
            const auto port = firstControlPort + (std::uint32_t) e.index;
            switch (e.kind)
            {
                case Event::gestureBegin:
                    if (touch != nullptr && ! dsp.isLegacy())
                        touch->touch (touch->handle, port, true);
                    break;
                case Event::value:
                    sendValue (e.index, e.plainValue);
                    break;
                case Event::gestureEnd:
                    if (touch != nullptr && ! dsp.isLegacy())
                        touch->touch (touch->handle, port, false);
                    dsp.getParameters().setHeldByEditor (e.index, false);
                    break;
            }
        }
        if (hostResize != nullptr && newSize.x > 0 && newSize != size)
        {
            size = newSize;
            hostResize->ui_resize (hostResize->handle, size.x, size.y);
        }
        return 0;
    }

    /** The host resized our window: the editor takes the size, keeping its proportions. */
    int resizedByHost (int width, int height)
    {
        size = { width, height };
        juce::MessageManager::callAsync ([target = juce::Component::SafePointer<juce::Component> (editor.get()), width, height] {
            if (target != nullptr)
                target->setSize (width, height);
        });
        return 0;
    }

private:
    struct Event
    {
        enum Kind { gestureBegin, value, gestureEnd } kind;
        std::size_t index; // of the control port, from the first
        float plainValue;
    };

    void push (Event e)
    {
        const std::lock_guard<std::mutex> guard (lock);
        pending.push_back (e);
    }

    // The editor works on the message thread, where the host's values and restored states also reach
    // the processor's listeners, marked as the host's (HostParameters). The rest is the editor's own.
    std::optional<std::size_t> editedIndex (juce::AudioProcessor* p, int index) const
    {
        if (! juce::MessageManager::existsAndIsCurrentThread() || dsp.getParameters().isPassingOnHostValues())
            return std::nullopt;
        return dsp.getParameters().indexOf (p->getParameters()[index]);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float normalised) override
    {
        if (const auto i = editedIndex (p, index))
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]))
                push ({ Event::value, *i, parameter->convertFrom0to1 (normalised) });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        if (const auto i = editedIndex (p, index))
        {
            dsp.getParameters().setHeldByEditor (*i, true);
            push ({ Event::gestureBegin, *i, 0.0f });
        }
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        if (const auto i = editedIndex (p, index))
            push ({ Event::gestureEnd, *i, 0.0f });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (! wasResized)
            return;
        const std::lock_guard<std::mutex> guard (lock);
        pendingSize = { c.getWidth(), c.getHeight() };
    }

    /** The host hears a value on the parameter's port, in the port's units (1.1's: a patch:Set in the
        parameter's own). */
    void sendValue (std::size_t index, float plainValue)
    {
        if (! dsp.isLegacy())
        {
            const float portValue = controlPorts[index].toPort (plainValue);
            write (controller, firstControlPort + (std::uint32_t) index, sizeof (float), 0, &portValue);
            return;
        }
        const auto message = PatchSet::make (dsp.getUrids(), index, plainValue);
        write (controller, legacy::patchIn, sizeof message, dsp.getUrids().atomEventTransfer, &message);
    }

    const JuceRuntime runtime;
    Instance& dsp;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Resize* const hostResize;
    const LV2UI_Touch* const touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::optional<HostKeys> hostKeys; // the keys the editor does not use go on to the host
    juce::Point<int> size;

    std::mutex lock;
    std::vector<Event> pending;
    juce::Point<int> pendingSize;
};

Ui& ui (LV2UI_Handle h) { return *static_cast<Ui*> (h); }

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* dsp = static_cast<Instance*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
    if (dsp == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;
    try
    {
        auto* created = new Ui (*dsp, write, controller, parent,
                                static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
                                static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));
        *widget = created->widget();
        return created;
    }
    catch (...) // a second UI on an instance whose editor is open, or JUCE failing to make a window
    {
        return nullptr;
    }
}

void cleanup (LV2UI_Handle h) { delete &ui (h); }

int idle (LV2UI_Handle h) { return ui (h).idle(); }

int resize (LV2UI_Feature_Handle h, int width, int height) { return ui (h).resizedByHost (width, height); }

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const std::string uris[] = { pluginUiUri(), legacy::uiUri() };

const LV2UI_Descriptor descriptors[] = {
    { uris[0].c_str(), instantiate, cleanup, nullptr, extensionData },
    { uris[1].c_str(), instantiate, cleanup, nullptr, extensionData },
};
} // namespace
} // namespace sorvel::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return sorvel::lv2::entryOf (sorvel::lv2::descriptors, index);
}
