#pragma once

#include "core/string/string.h"

#include <cstdint>
#include <vector>

class cProduct;
class cRowJob;
class cVersion;

// What a plug-in row's flags say.
enum ePluginFlag : int {
    kPluginHostFound = 1,
    kPluginUpdateAvailable = 2,
    kPluginInstalled = 4,
    kPluginReinstallPending = 8,
};

// What a plug-in row's state says.
enum ePluginState : int {
    kPluginIdle = 0,
    kPluginWaiting = 1,
    kPluginInstalling = 2,
    kPluginUninstalling = 3
};

// Why a row's last install, update or download failed.
enum ePluginFailure : int {
    kPluginFailNone = 0,
    kPluginFailNetwork = 1,   // the package could not be downloaded (or its address was not https)
    kPluginFailChecksum = 2,  // the downloaded package is not what the server's digest says
    kPluginFailUnpack = 3,    // the package could not be unpacked into, or removed from, the host's folder
    kPluginFailFile = 4,      // the download cache could not be written
    kPluginFailNoHost = 5,    // the row's host application was not found
    kPluginFailCancelled = 6, // the user stopped it; everything was put back as it was
};

// The language text that tells a person, in plain words, what a failure of a row's job means and what to
// do next (the failure's own reason holds the technical words); uninstall: the job removed files.
[[nodiscard]] const char* failureAdviceId(int failure, bool uninstall);

// One plug-in row: one version of the product's host application, where that host is, and what of the
// plug-in is installed there. Owned by its product; changed on the UI thread only, read by the
// product's install and uninstall tasks on the worker.
class cPlugin {
public:
    explicit cPlugin(cProduct* owner) : product(owner) {}
    cPlugin(const cPlugin&) = delete;
    cPlugin& operator=(const cPlugin&) = delete;
    // Ends a job still held (the engine is stopping): it hears nothing more.
    ~cPlugin();

    // Whether a job of this row is under way: fetching its package, queued, or running.
    [[nodiscard]] bool busy() const { return job != nullptr; }

    // Finds the host: the install record first (which may name it), then host discovery. The caller
    // redraws the row.
    void detectHost();
    // The user's answer where discovery found nothing: the host executable inside folder (exec there, or
    // its bare file name), then discovery again from it. False, and the row unchanged, when the folder
    // holds no such executable.
    bool chooseFolder(const char* folder);
    // Reads the row's install record into version, entry, location (each of these two only when the
    // record has it) and files, and marks the row found and installed. False when there is none.
    bool loadInstallRecord();
    [[nodiscard]] bool saveInstallRecord() const;
    // Whether one of the calling user's processes runs this row's host, and which (its id and file
    // name; id 0 when the process list could not be read, which counts as running).
    [[nodiscard]] bool runningHost(uint32_t& id, cString& program) const;

    cString name; // the host version's label, e.g. "SketchUp 2023"
    cString icon;
    cString exec;    // the host executable, relative to the host's folder
    cString version; // the installed version; "" when not installed
    cString entry;   // the host executable's full path, '/' separators; "" when not found
    int flags = 0;   // ePluginFlag bits
    int state = kPluginIdle;
    cString location; // the plug-in folder, '/' separators
    // What the last install put into location: relative, '/' separators, folders ending in '/'.
    std::vector<cString> files;
    int progress = 0; // whole percent of the running install or uninstall step
    // The last install, update or download of this row that failed, and why (for the front end); both
    // are cleared when a new one starts.
    int failure = kPluginFailNone;
    cString failureReason;
    // What the last job that ended wants a person to know beside its result (files it kept because the
    // user changed them); "" for nothing.
    cString notice;
    cRowJob* job = nullptr;  // the job under way, owned; null when there is none
    cProduct* const product; // the owner
    void* row = nullptr;     // the list item showing this row, kept by the list adapter; null when hidden
};
