// The editor in a real window, as a user meets it: the CPU time the whole process spends per second of
// wall time while the node is dragged, while the host automates, and at rest, with the paints per
// second and the area each paint covered. Run with --editor-load under an X server (xvfb-run).

#include "EditorLoadBenchmarks.h"

#include "DragPath.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#if defined(__linux__) || defined(__FreeBSD__)
 #include "BareXServer.h"

 #include <ctime>
 #include <sys/resource.h>

namespace
{
// Process CPU time over all threads, and the calling thread's own (to take the measuring out again).
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The window's own component: holds the editor and looks at what every paint of the window covered. */
class MeasuredWindow : public juce::Component
{
public:
    explicit MeasuredWindow (juce::Component& editorToShow) : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    void resized() override { editor.setBounds (getLocalBounds()); }

    // The window paints first and its overlay last, so the two bracket all the drawing of a paint.
    void paint (juce::Graphics&) override { paintStart = threadCpuSeconds(); }

    void paintOverChildren (juce::Graphics& g) override
    {
        drawingSeconds += threadCpuSeconds() - paintStart;

        // The clip here is the region the window repaints; its area is sampled on a 4-pixel grid.
        // The sampling is not part of the editor's cost, so its CPU time is taken out again.
        const double start = threadCpuSeconds();
        const auto bounds = g.getClipBounds();
        constexpr int cell = 4;
        long covered = 0;
        for (int y = bounds.getY(); y < bounds.getBottom(); y += cell)
            for (int x = bounds.getX(); x < bounds.getRight(); x += cell)
                covered += g.clipRegionIntersects ({ x, y, cell, cell }) ? cell * cell : 0;
        ++paints;
        pixelsPainted += (double) covered;
        measuringSeconds += threadCpuSeconds() - start;
    }

    void resetCounts() { paints = 0; pixelsPainted = 0.0; measuringSeconds = 0.0; drawingSeconds = 0.0; }

    juce::Component& editor;
    int paints = 0;
    double pixelsPainted = 0.0, measuringSeconds = 0.0, drawingSeconds = 0.0, paintStart = 0.0;
};

enum class Activity { drag, automation, idle };

/** Drives one activity at 60 events per second on the message thread (the drag) or on a thread of its
    own, as a host's automation arrives (set from outside the message thread). */
class ActivityDriver : private juce::Timer
{
public:
    ActivityDriver (Activity a, LowPassFilterGUI& e, LowPassAudioProcessor& p) : activity (a), editor (e), processor (p)
    {
        if (activity == Activity::drag)
        {
            auto& graph = display();
            graph.mouseDown (event (graph.nodePosition()));
            startTimerHz (60);
        }
        else if (activity == Activity::automation)
        {
            automation = std::thread ([this] {
                const auto period = std::chrono::microseconds (1000000 / 60);
                auto next = std::chrono::steady_clock::now();
                while (! stopping)
                {
                    const double phase = std::sin (0.9 * (double) steps++ / 60.0 * juce::MathConstants<double>::twoPi);
                    setAsAHostDoes (0, (float) (0.5 + 0.35 * phase));
                    setAsAHostDoes (1, (float) (0.4 - 0.3 * phase));
                    next += period;
                    std::this_thread::sleep_until (next);
                }
            });
        }
    }

    ~ActivityDriver() override
    {
        stopTimer();
        stopping = true;
        if (automation.joinable())
            automation.join();
        if (activity == Activity::drag)
            display().mouseUp (event (display().nodePosition()));
    }

    int events() const { return steps.load(); }

private:
    /** The value, then the parameter's listeners (the editor among them), as plug-in wrappers pass on
        a host's change. */
    void setAsAHostDoes (int index, float value)
    {
        auto* parameter = processor.getParameters()[index];
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }

    ResponseDisplay& display() { return editor.getContent().responseDisplay; }

    juce::MouseEvent event (juce::Point<float> position) { return sorvel::benchmarks::leftButtonEventAt (display(), position); }

    void timerCallback() override
    {
        auto& graph = display();
        graph.mouseDrag (event (sorvel::benchmarks::nodeDragPosition (graph, steps++)));
    }

    Activity activity;
    LowPassFilterGUI& editor;
    LowPassAudioProcessor& processor;
    std::thread automation;
    std::atomic<bool> stopping { false };
    std::atomic<int> steps { 0 };
};

const char* shortNameOf (Activity a)
{
    return a == Activity::drag ? "drag" : a == Activity::automation ? "automation" : "idle";
}

const char* nameOf (Activity a)
{
    return a == Activity::drag ? "dragging the node" : a == Activity::automation ? "host automation" : "idle";
}


/** The cases one after another inside the one message loop a JUCE program may run: each opens the
    editor in its window, lets it settle, measures, prints and closes it. */
class Session
{
public:
    Session (double seconds, juce::String onlyCase) : secondsPerCase (seconds), only (std::move (onlyCase))
    {
        processor.prepareToPlay (48000.0, 512);
        std::printf ("%-20s %6s %12s %10s %10s %14s %12s %14s\n", "activity", "width", "% of a core", "events/s", "paints/s",
                     "px per paint", "% of window", "ms per paint");
        juce::MessageManager::callAsync ([this] { next(); });
    }

private:
    void next()
    {
        driver.reset();
        window.reset();
        editor.reset();
        for (;; ++caseIndex)
        {
            if (caseIndex == 6)
            {
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
            width = caseIndex < 3 ? 440 : 880;
            activity = (Activity) (caseIndex % 3);
            if (only.isEmpty() || only == juce::String (shortNameOf (activity)) + "/" + juce::String (width))
                break;
        }
        ++caseIndex;

        editor = std::make_unique<LowPassFilterGUI> (processor);
        editor->setSize (width, width * LowPassFilterGUI::designHeight / LowPassFilterGUI::designWidth);
        window = std::make_unique<MeasuredWindow> (*editor);
        window->addToDesktop (0); // a plain window, as a host embeds an editor
        window->setVisible (true);

        // Let the window map and finish its first paints before measuring.
        juce::Timer::callAfterDelay (500, [this] { start(); });
    }

    void start()
    {
        window->resetCounts();
        wallStart = juce::Time::getMillisecondCounterHiRes() * 0.001;
        cpuStart = processCpuSeconds();
        driver = std::make_unique<ActivityDriver> (activity, *editor, processor);
        juce::Timer::callAfterDelay ((int) (secondsPerCase * 1000.0), [this] { finish(); });
    }

    void finish()
    {
        const int events = driver->events();
        driver.reset();
        const double wall = juce::Time::getMillisecondCounterHiRes() * 0.001 - wallStart;
        const double cpu = processCpuSeconds() - cpuStart - window->measuringSeconds;
        const double windowArea = (double) window->getWidth() * (double) window->getHeight();
        const double perPaint = window->paints > 0 ? window->pixelsPainted / window->paints : 0.0;

        const double msPerPaint = window->paints > 0 ? 1000.0 * window->drawingSeconds / window->paints : 0.0;
        std::printf ("%-20s %6d %12.1f %10.1f %10.1f %14.0f %12.1f %14.3f\n", nameOf (activity), width, 100.0 * cpu / wall,
                     events / wall, window->paints / wall, perPaint, 100.0 * perPaint / windowArea, msPerPaint);
        std::fflush (stdout);
        juce::MessageManager::callAsync ([this] { next(); });
    }

    double secondsPerCase;
    juce::String only;
    LowPassAudioProcessor processor;
    std::unique_ptr<LowPassFilterGUI> editor;
    std::unique_ptr<MeasuredWindow> window;
    std::unique_ptr<ActivityDriver> driver;
    int caseIndex = 0, width = 440;
    Activity activity = Activity::drag;
    double wallStart = 0.0, cpuStart = 0.0;
};
} // namespace

int runEditorLoadBenchmark (double secondsPerCase, const char* onlyCase)
{
    const DesktopAtoms atoms; // before JUCE opens its own connection
    juce::ScopedJuceInitialiser_GUI juce;
    Session session (secondsPerCase, onlyCase != nullptr ? juce::String (onlyCase) : juce::String());
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}

#else

int runEditorLoadBenchmark (double, const char*)
{
    std::printf ("the editor load benchmark measures process CPU time with getrusage; it runs on Linux\n");
    return 0;
}

#endif
