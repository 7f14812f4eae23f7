/*
 * Keeps the two fixed help texts of qvsetupcli, English and Chinese, as string literals built into
 * the program and hands out one of them. main asks for a text after the command line has been
 * parsed and the language table loaded, but before the engine starts, so help needs neither a
 * server nor the catalogue. The texts describe behaviour that lives elsewhere: command words are
 * matched in main.cpp, exit codes travel through cOutput::finish. Nothing ties the two languages
 * to each other or to that code, so a change to a command, option or code has to be made in both
 * texts by hand.
 */
#include "cli/help.h"

namespace {

// The raw literal ends at the first closing parenthesis followed directly by a double quote, so
// the text must not contain that pair: a row named "3ds Max (2025)" in an example would cut it
// short. Quotes and backslashes need no escaping. The text begins right after the opening
// parenthesis, so no blank line comes first, and it ends with a newline because main writes it as
// it stands. Dashes matter: -language sets the interface language, which main reads through
// parseCommandLine, while --language reaches runLog as the language of the log text.
const char* const kEnglish =
    R"(qvsetupcli: installs, updates and removes the vendor's plug-ins from the command line.

Usage: qvsetupcli <command> [arguments] [options]

A product is named by its appid, or by appid and platform: 1010 or 1010-sketchup.
A row is one host version of a product, named as "show" lists it: "SketchUp 2023".

Commands:
  list                                  the products of the catalogue
      qvsetupcli list
  show <product>                        a product's versions and rows (host, folder, state)
      qvsetupcli show 1010-sketchup
  install <product> <row> [--version V] [--folder DIR] [--package FILE]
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
  --package FILE      install: a package you already have, checked against the version's SHA-256
                      (installed unverified when the server gives none) and used as if downloaded
  --language CODE     log: the language of the text, such as en-WW or zh-CN
  -language CODE      the interface language for every text shown
  -appid N, -platform P
                      the product the installer starts with (read by the engine; no effect on commands)
  -cacert FILE        PEM file of the authorities to trust for a private server
  -proxy URL|none     the proxy for every request (none: no proxy at all); without it the "proxy"
                      setting in settings.json, then http_proxy/https_proxy, then (on Windows) the
                      system's setting apply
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

// The same sections in the same order as kEnglish, with command words, option names, JSON keys and
// exit numbers left untranslated, since those are what a user types or a script reads. The
// description column is padded by terminal columns, not characters: a Chinese character takes two,
// so <产品> fills six columns where <product> fills nine and gets three more spaces after it. The
// literal must reach the program as UTF-8, the form runLog also gives to writeText, so the source
// file and the compiler's execution character set both have to keep it.
const char* const kChinese = R"(qvsetupcli：在命令行中安装、更新和移除供应商的插件。

用法：qvsetupcli <命令> [参数] [选项]

产品用 appid 指定，或用 appid 加平台：1010 或 1010-sketchup。
行是产品的一个宿主版本，名称与 "show" 列出的一致："SketchUp 2023"。

命令：
  list                                  目录中的产品
      qvsetupcli list
  show <产品>                           产品的版本和各行（宿主、文件夹、状态）
      qvsetupcli show 1010-sketchup
  install <产品> <行> [--version V] [--folder DIR] [--package FILE]
                                        把所选（或指定）版本安装到一行
      qvsetupcli install 1010 "SketchUp 2023" --version 2.0.0
  update <产品> <行> [--version V] [--folder DIR]
                                        用所选版本替换一行已安装的版本
      qvsetupcli update 1001 "3ds Max 2025"
  update --all                          逐个更新所有有新版本的已安装行；
                                        退出码取第一个失败的退出码
      qvsetupcli update --all
  uninstall <产品> <行>                 移除安装放入该行文件夹的内容
      qvsetupcli uninstall 1010 "SketchUp 2023"
  folder <产品> <行> <文件夹>           在你指定的文件夹中查找该行的宿主并显示该行
      qvsetupcli folder 1020 "Blender 4.2" /opt/blender-4.2
  log <产品> [--version V] [--language CODE]
                                        某版本的更新日志（默认：界面语言）
      qvsetupcli log 1001 --version 1.0.0 --language en-WW
  clear-cache                           删除已下载的安装包和更新日志
      qvsetupcli clear-cache
  help                                  本说明（也可用 --help）

选项：
  --verbose           在标准错误上逐步说明命令所做的事：服务器、目录、每次下载及其缓存文件、
                      任务的每一步及其使用的文件，以及失败的技术原因
  --json              在标准输出上输出一个 JSON 文档，不显示进度；失败时为
                      {"error": 原因, "code": 退出码}
  --version           程序的版本（在 install、update 或 log 之后：要使用的版本）
  --folder DIR        install/update：未找到宿主时指定其文件夹
  --package FILE      install：使用已有的安装包，先与该版本的 SHA-256 核对（服务器未提供时按未核对
                      安装），再当作已下载的包使用
  --language CODE     log：文本的语言，例如 en-WW 或 zh-CN
  -language CODE      所有显示文本的界面语言
  -appid N, -platform P
                      安装程序启动时的产品（由引擎读取；对命令无影响）
  -cacert FILE        私有服务器所信任的证书颁发机构（PEM 文件）
  -proxy URL|none     所有请求使用的代理（none：不使用代理）；未指定时依次使用 settings.json 中的
                      "proxy" 设置、http_proxy/https_proxy，以及（Windows 上）系统设置
  --pace              install/update/uninstall：像窗口一样在每个文件后暂停

安装、更新和卸载对一行要么全部完成，要么完全不改动。Ctrl+C 会在下一个文件处停止并恢复
已做的全部更改；再按一次 Ctrl+C 立即退出，安装程序下次启动（窗口或命令行）时会恢复原状。
安装后被改动过的文件在卸载时会保留并列出。

进度输出到标准输出：在终端上为原地刷新的一行，否则每个文件一行。

退出码：
  0   成功
  1   其他失败（例如无法清理缓存，或缓存无法保存下载）
  2   用法错误：无法理解命令行
  3   网络：无法获取目录、版本列表、安装包或日志
  4   未找到：没有该产品、行或版本
  5   未找到该行的宿主程序
  6   该行的宿主程序正在运行：请关闭后重试
  7   安装包无法解压到宿主文件夹，或其中的文件无法替换或移除（被占用、拒绝访问）；未做任何更改
  8   下载的安装包与其校验和不符
  9   该行未安装（uninstall、update）
  10  该行已安装（install；请使用 update）
  130 被 Ctrl+C 停止；命令所做的更改已全部恢复
)";

} // namespace

// The pointer refers to static storage: it stays valid until the program ends and the caller must
// not free it. main passes true when the language table loaded and the current code begins with
// zh, so zh-CN gives Chinese and en-WW gives English. A failed load also gives English, because
// main tests that first and then does not ask gLanguage.
const char* helpText(bool chinese) {
    return chinese ? kChinese : kEnglish;
}
