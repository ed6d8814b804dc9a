// The LV2 UI: the editor, embedded in the host's window, on the processor the host's instance-access
// feature hands over. The editor changes the processor's parameters directly, as in every format;
// what the host must hear of it (the values, inside touch gestures, so that it records automation) is
// queued here and passed on from the host's own UI thread, where LV2 wants it, when the host calls idle.

#include "lv2/DescriptorTable.h"
#include "lv2/Features.h"
#include "wrappers/HostKeys.h"
#include "lv2/Lv2Instance.h"
#include "lv2/PatchMessages.h"
#include "window/X11Desktop.h"
#include "window/EmbeddedEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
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
/** A URI's URID in the host's map, or 0 where the host gives no map. */
LV2_URID urid (const LV2_Feature* const* features, const char* uri)
{
    auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));
    return map == nullptr || map->map == nullptr ? 0 : map->map (map->handle, uri);
}

/** The scale the host draws its own controls at, when it says (ui:scaleFactor among its options). */
std::optional<double> scaleOffered (const LV2_Feature* const* features)
{
    auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (map == nullptr || map->map == nullptr || options == nullptr)
        return std::nullopt;
    const auto scaleFactor = map->map (map->handle, LV2_UI__scaleFactor), atomFloat = map->map (map->handle, LV2_ATOM__Float);
    for (auto* o = options; o->key != 0; ++o)
        if (o->key == scaleFactor && o->type == atomFloat && o->size == sizeof (float) && o->value != nullptr)
        {
            float value = 0.0f;
            std::memcpy (&value, o->value, sizeof value);
            if (EmbeddedEditor::isUsableScale (value))
                return value;
        }
    return std::nullopt;
}

class Ui : private juce::AudioProcessorListener
{
public:
    Ui (Instance& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, void* parent,
        const LV2_Feature* const* features)
        : dsp (instance), write (writeFunction), controller (hostController),
          hostResize (static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize))),
          touch (static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch))),
          scaleFactorUrid (urid (features, LV2_UI__scaleFactor)), atomFloatUrid (urid (features, LV2_ATOM__Float))
    {
        // The host's scale, or the desktop's where it says none (read here: it asks the X server).
        const double scale = scaleOffered (features).value_or (x11::desktopScale());
        wrappers::MessageThread::call ([this, parent, scale] {
            // One editor per processor: a second UI on the same instance would share its owner.
            window = EmbeddedEditor::create (dsp.getProcessor(), scale);
            if (window == nullptr)
                return;
            window->onResize = [this] (juce::Point<int> newSize) {
                const std::lock_guard<std::mutex> guard (lock);
                pendingSize = newSize;
            };
            window->attachTo (parent);
            hostKeys.emplace (window->getEditor(), (unsigned long) reinterpret_cast<std::uintptr_t> (parent));
            dsp.getProcessor().addListener (this);
            size = window->getSize();
        });
        if (window == nullptr)
            throw AlreadyOpen();
        if (hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, size.x, size.y);
    }

    struct AlreadyOpen {};

    ~Ui() override
    {
        wrappers::MessageThread::call ([this] {
            hostKeys.reset();
            window.reset(); // ends a drag still open, whose gesture end is queued
            dsp.getProcessor().removeListener (this);
        });
        // The host hears the end of every gesture the editor had open, and no parameter stays held.
        idle();
        dsp.getParameters().releaseAllForEditor();
    }

    LV2UI_Widget widget() const { return window->getWindowHandle(); }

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
                    dsp.getParameters().releaseForEditor (e.index);
                    break;
            }
        }
        const bool resized = newSize.x > 0 && newSize != size;
        if (resized)
        {
            size = newSize;
            if (hostResize != nullptr)
                hostResize->ui_resize (hostResize->handle, size.x, size.y);
        }
        // JUCE rewrites the window's size hints as it settles a new size, without the limits; once it
        // has (by the next idle), the limits are set again for embedders that read them then. A host
        // that has kept its window as it was well after the last size was asked for (and said yes)
        // has the editor fill it again.
        const bool hintsDue = std::exchange (limitsDue, resized);
        if (resized)
            idlesUntilHostWindow = 10;
        const bool hostWindowDue = idlesUntilHostWindow > 0 && --idlesUntilHostWindow == 0;
        if (hintsDue || hostWindowDue)
            wrappers::MessageThread::call ([this, hintsDue, hostWindowDue] {
                if (window == nullptr) // closing
                    return;
                if (hintsDue)
                    window->publishSizeLimits();
                if (hostWindowDue)
                    window->matchHostWindow();
            });
        return 0;
    }

    /** The host's value of one of its ports, on its UI thread: a control port's value is the host's
        setting, which the plug-in takes at once (the host may not be running it: a transport at rest),
        and which the editor then shows. */
    void portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer)
    {
        if (dsp.isLegacy() || format != 0 || bufferSize != sizeof (float) || buffer == nullptr || port < firstControlPort
            || port >= firstControlPort + wrappers::controlPorts.size())
            return;
        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof value);
        const auto index = (std::size_t) (port - firstControlPort);
        if (const auto plain = wrappers::controlPorts[index].parameterValueFor (value))
            dsp.getParameters().setFromHost (index, *plain);
    }

    /** The host resized our window (in its pixels): the editor takes the size, its panel keeping its
        proportions within it. */
    int resizedByHost (int width, int height)
    {
        if (width <= 0 || height <= 0)
            return 1;
        wrappers::MessageThread::call ([&] {
            window->setSize ({ width, height });
            size = window->getSize();
        });
        return 0;
    }

    /** The host's options after instantiation: a new scale redraws the editor at it, and the host
        hears the new size. */
    std::uint32_t setOptions (const LV2_Options_Option* options)
    {
        for (auto* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == scaleFactorUrid && o->type == atomFloatUrid && o->size == sizeof (float) && o->value != nullptr)
            {
                float scale = 0.0f;
                std::memcpy (&scale, o->value, sizeof scale);
                if (! EmbeddedEditor::isUsableScale (scale))
                    return LV2_OPTIONS_ERR_BAD_VALUE;
                wrappers::MessageThread::call ([&] { window->setScale (scale); });
                const std::lock_guard<std::mutex> guard (lock);
                pendingSize = window->getSize();
            }
        return LV2_OPTIONS_SUCCESS;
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
            dsp.getParameters().holdForEditor (*i);
            push ({ Event::gestureBegin, *i, 0.0f });
        }
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        if (const auto i = editedIndex (p, index))
            push ({ Event::gestureEnd, *i, 0.0f });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The host hears a value on the parameter's port, in the port's units (1.1's: a patch:Set in the
        parameter's own). */
    void sendValue (std::size_t index, float plainValue)
    {
        // Marked before it is sent: the host may take it at once.
        dsp.getParameters().expectHostEcho (index, plainValue);
        if (! dsp.isLegacy())
        {
            const float portValue = wrappers::controlPorts[index].toPort (plainValue);
            write (controller, firstControlPort + (std::uint32_t) index, sizeof (float), 0, &portValue);
            return;
        }
        const auto message = PatchSet::make (dsp.getUrids(), index, plainValue);
        write (controller, legacy::patchIn, sizeof message, dsp.getUrids().atomEventTransfer, &message);
    }

    const wrappers::JuceRuntime runtime;
    Instance& dsp;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Resize* const hostResize;
    const LV2UI_Touch* const touch;
    const LV2_URID scaleFactorUrid, atomFloatUrid;
    std::unique_ptr<EmbeddedEditor> window;
    std::optional<wrappers::HostKeys> hostKeys; // the keys the editor does not use go on to the host
    juce::Point<int> size; // what the host was last told, in its pixels
    bool limitsDue = true;
    int idlesUntilHostWindow = 0;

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
        auto* created = new Ui (*dsp, write, controller, parent, features);
        *widget = created->widget();
        return created;
    }
    catch (...) // a second UI on an instance whose editor is open, or JUCE failing to make a window
    {
        return nullptr;
    }
}

void cleanup (LV2UI_Handle h) { delete &ui (h); }

void portEvent (LV2UI_Handle h, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    ui (h).portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle h) { return ui (h).idle(); }

int resize (LV2UI_Feature_Handle h, int width, int height) { return ui (h).resizedByHost (width, height); }

std::uint32_t getOptions (LV2_Handle, LV2_Options_Option*) { return LV2_OPTIONS_ERR_UNKNOWN; }

std::uint32_t setOptions (LV2_Handle h, const LV2_Options_Option* options) { return ui (h).setOptions (options); }

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };
    static const LV2_Options_Interface optionsInterface { getOptions, setOptions };
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return nullptr;
}

const std::string uris[] = { pluginUiUri(), legacy::uiUri() };

const LV2UI_Descriptor descriptors[] = {
    { uris[0].c_str(), instantiate, cleanup, portEvent, extensionData },
    { uris[1].c_str(), instantiate, cleanup, portEvent, extensionData },
};
} // namespace
} // namespace sorvel::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return sorvel::lv2::entryOf (sorvel::lv2::descriptors, index);
}
