#pragma once

// What the plug-in's own windows need of an X11 desktop beyond what JUCE offers. On other systems
// these do nothing: their hosts and JUCE scale and limit windows themselves.

namespace sorvel::x11
{
/** The scale the desktop asks programs to draw at, for a window whose host says none: the X resource
    Xft.dpi, 96 to a unit as the toolkits read it (192 draws at twice the size); 1 where none is set. */
double desktopScale();

/** The scale an Xft.dpi resource's text asks for, or 1 where it is no usable DPI. */
double scaleForDpiResource (const char* text);

/** Tells the window's embedder (suil's GTK and Qt wrappers read it once, when they embed the window)
    the sizes the window takes, in pixels, and its size now, in the window's WM_NORMAL_HINTS. The
    window's own X connection must have sent everything it wrote before (JUCE's writes its own
    hints with every resize). */
void publishSizeHints (void* window, int minWidth, int minHeight, int maxWidth, int maxHeight, int width, int height);

/** A window's size in pixels as the X server has it, or false where it cannot tell (no X11). The window
    must exist while it is asked about. */
bool windowSize (void* window, int& width, int& height);
} // namespace sorvel::x11
