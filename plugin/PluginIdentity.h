#pragma once

// How the plug-in presents itself to hosts. plugin/CMakeLists.txt reads the
// quoted values of these defines to configure JUCE's VST3 wrapper, so the
// build and the code cannot disagree: keep one `#define NAME "value"` a line.
// Hosts store the class IDs derived from the two four-character codes in their
// projects; changing either code orphans every saved project.
#define KOVWIN_PRODUCT_NAME "KovWin"
#define KOVWIN_PLUGIN_NAME "Quallow"
#define KOVWIN_VENDOR_NAME "Dovrane"
#define KOVWIN_VENDOR_URL ""
#define KOVWIN_MANUFACTURER_CODE "QKjx"
#define KOVWIN_PLUGIN_CODE "StdY"
#define KOVWIN_VERSION_STRING "2.9.3"
#define KOVWIN_VST3_CATEGORY "Instrument"
// The Windows module's version resource: its company, and its file
// description and product name.
#define KOVWIN_MODULE_COMPANY "Quorvane"
#define KOVWIN_MODULE_DESCRIPTION "Wendrel"

namespace kovwin::identity {

constexpr const char* productName = KOVWIN_PRODUCT_NAME;
constexpr const char* pluginName = KOVWIN_PLUGIN_NAME;
constexpr const char* vendorName = KOVWIN_VENDOR_NAME;
constexpr const char* versionString = KOVWIN_VERSION_STRING;
constexpr const char* vst3Category = KOVWIN_VST3_CATEGORY;

constexpr int numOutputBuses = 16;
constexpr int channelsPerBus = 2;
constexpr int numOutputChannels = numOutputBuses * channelsPerBus;

} // namespace kovwin::identity
