#pragma once

#include <QString>

#include <functional>

// The process's own CPU time, wall time and context switches across one call,
// printed as a "BENCH" line that scripts/bench reads.
void measure(const char *name, const std::function<void()> &interval);

// Audio libraries mapped into this process now, as "name,name" or "none".
QString loadedAudioLibraries();

class QWidget;

// Activates the window as a desktop would at start, waits until it is active
// (two seconds at most), then measures ms milliseconds of the event loop
// left to itself.
void measureIdle(QWidget *window, int ms);
