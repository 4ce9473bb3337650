// SPDX-License-Identifier: GPL-3.0-or-later
// The export files that publish the current temperature for other programs: one line in
// degrees Celsius, one in degrees Fahrenheit, each replaced whole at every export; and one
// Celsius line per sensor on the bus, in a file named by the sensor's identity.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "measure/BusSensors.h"
#include "measure/ExportFileChoice.h"
#include "measure/MeasureTypes.h"

namespace qm52::measure {

// Shows a fatal export failure and ends the program with exit code 0, skipping the main
// window's close handling. The GUI installs a message box; tests install a recorder and
// return, after which OpenDataFiles returns false. nullptr restores the default, which
// prints the message to stderr and ends the process.
using ExportFailureHandler = std::function<void(const std::string& message)>;
void SetExportFailureHandler(ExportFailureHandler handler);

// Caption of the failure message box.
inline constexpr const char* ExportFailureCaption = "Error";

// Creates the DATA folder in dataHome (the folder that holds DATA/, with its trailing
// separator; one level, never a parent), names the two
// files and checks that the Celsius file can be opened or created and replaced (a FIFO, a
// device or a read-only file cannot); an existing one stays open until the next export or
// CloseCelsiusFile, a missing one is first made by the export, with its line. The Celsius
// file is choice's: with FileType 0 it sets FileSave to the automatic path; an empty custom
// FileSave falls back to that path and sets FileType to 0. GUI thread only.
bool OpenDataFiles(const std::string& dataHome, ExportFileChoice& choice);

// Releases the Celsius file that OpenDataFiles left open (the saving dialog's close).
void CloseCelsiusFile();

// What an export did: true when both files hold the new line; otherwise the first file that
// could not be written and why (its old content then stays whole where it was).
struct ExportResult {
    std::string FailedPath;
    std::string Reason;
    explicit operator bool() const { return FailedPath.empty() && Reason.empty(); }
};

// Replaces both files with one line each for t (degrees Celsius), by the one replacement
// rule of platform/FileReplacement. A DATA folder deleted meanwhile is made again. Sampling
// thread, or the GUI thread while no export can run.
ExportResult WriteDataFiles(Temp t);

// Replaces the file of each temperature sensor, DATA/<its identity>.txt, with one line for its
// Value in tempC.txt's format, by the same rule as WriteDataFiles: the failure mark (+1000.0'C)
// while it has no valid reading. The file is named by the identity only, never by the user's
// name; a status without a valid identity gets none, a device that is no temperature sensor
// none. Carries on past a file that fails and returns the first failure. Sampling thread, as
// WriteDataFiles.
ExportResult WriteSensorFiles(const std::vector<BusSensorStatus>& sensors);

// The path of a sensor's file, in the DATA folder OpenDataFiles bound; empty before it.
std::string SensorFilePath(const std::string& sensorId);

// The exact bytes of an export line: "+" above 0, FormatTemp, "'", the unit, CR LF.
// A value of exactly 0 carries no sign, as FormatTemp never signs a zero.
std::string ExportLine(Temp value, char unit);

// Fahrenheit rounded to tenths, half to even, in extended precision.
Temp CelsiusToFahrenheit(Temp celsius);

// The paths OpenDataFiles bound; empty before the first call.
std::string CelsiusFilePath();
std::string FahrenheitFilePath();

}  // namespace qm52::measure
