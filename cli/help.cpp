#include "cli/help.h"

const char* helpText() {
    return R"(qvsetupcli: installs, updates and removes the vendor's plug-ins from the command line.

Usage: qvsetupcli <command> [arguments] [options]

A product is named by its appid, or by appid and platform: 1010 or 1010-sketchup.
A row is one host version of a product, named as "show" lists it: "SketchUp 2023".

Commands:
  list                                  the products of the catalogue
      qvsetupcli list
  show <product>                        a product's versions and rows (host, folder, state)
      qvsetupcli show 1010-sketchup
  install <product> <row> [--version V] [--folder DIR]
                                        installs the selected (or the given) version into a row
      qvsetupcli install 1010 "SketchUp 2023" --version 2.0.0
  update <product> <row> [--version V] [--folder DIR]
                                        replaces a row's installed version with the selected one
      qvsetupcli update 1001 "3ds Max 2025"
  update --all                          updates every installed row that has a newer version, each
                                        on its own; the exit code is the first failure's
      qvsetupcli update --all
  uninstall <product> <row>             removes what an install put into a row's folder
      qvsetupcli uninstall 1010 "SketchUp 2023"
  folder <product> <row> <folder>       finds a row's host in a folder of your choice and shows the row
      qvsetupcli folder 1020 "Blender 4.2" /opt/blender-4.2
  log <product> [--version V] [--language CODE]
                                        a version's update log (default: the interface language)
      qvsetupcli log 1001 --version 1.0.0 --language en-WW
  clear-cache                           deletes the downloaded packages and update logs
      qvsetupcli clear-cache
  help                                  this text (also --help)

Options:
  --verbose           what the command does, step by step, on standard error: the server, the
                      catalogue, each download and its cache file, each step of a job and the
                      files it uses, and the technical reason of a failure
  --json              one JSON document on standard output, no progress; a failure is
                      {"error": reason, "code": exit code}
  --version           the program's version (after install, update or log: the version to use)
  --folder DIR        install/update: the host's folder, for a host that was not found
  --language CODE     log: the language of the text, such as en-WW or zh-CN
  -language CODE      the interface language for every text shown
  -appid N, -platform P
                      the product the installer starts with (read by the engine; no effect on commands)
  -cacert FILE        PEM file of the authorities to trust for a private server
  --pace              install/update/uninstall: pause after each file as the window does

Install, update and uninstall change a row wholly or not at all. Ctrl+C stops one at the next file
and puts back everything it changed; a second Ctrl+C quits at once, and the next start of the
installer (window or command line) puts things back. A file changed since it was installed is kept
by uninstall and named.

Progress goes to standard output: one line redrawn in place on a terminal, one line per file
otherwise.

Exit codes:
  0   success
  1   failure of another kind (such as a cache that cannot be cleared)
  2   usage error: the command line is not understood
  3   network: the catalogue, a version list, a package or a log could not be fetched
  4   not found: no such product, row or version
  5   the row's host application was not found
  6   the row's host application is running: close it and try again
  7   the package could not be unpacked into the host's folder, or a file there could not
      be replaced or removed (in use, access denied); nothing was changed
  8   the downloaded package does not match its checksum
  9   the row is not installed (uninstall, update)
  10  the row is installed already (install; use update)
  130 stopped by Ctrl+C; everything the command had changed was put back
)";
}
