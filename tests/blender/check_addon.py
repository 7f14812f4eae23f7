# Asks a running Blender whether an add-on is installed in the user's add-on folder, and for one that
# should be there, that it enables and disables cleanly.
#
#   HOME=$tmp XDG_CONFIG_HOME=$tmp/config blender --background --factory-startup -noaudio \
#       --python-exit-code 1 --python tests/blender/check_addon.py -- MODULE present|absent [TYPE]
#
# present: MODULE must be listed from the user add-on folder, enable without error, show as enabled,
#          then disable again. With TYPE (a class name its register() adds to bpy.types, such as a
#          panel's bl_idname), that type must appear on enable and be gone after disable, which shows
#          register() and unregister() really ran.
# absent:  MODULE must not be listed at all.
#
# --factory-startup keeps a stray userpref.blend (add-ons already enabled, another scripts folder)
# from deciding the result; Blender 3.4 still searches the user scripts folder with it. -noaudio keeps
# the sound server out of a headless run. Exit code 0 on success; on failure one line starting with
# "FAIL:" and exit code 1. Preferences are never saved, so the user's config is left as it was.

import os
import sys
import traceback

import addon_utils
import bpy


def fail(reason):
    print("FAIL: " + reason, flush=True)
    sys.exit(1)


def arguments():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(argv) not in (2, 3) or argv[1] not in ("present", "absent"):
        fail("usage: blender ... --python check_addon.py -- MODULE present|absent [TYPE]")
    return argv[0], argv[1], argv[2] if len(argv) == 3 else None


def same_folder(a, b):
    return os.path.realpath(a) == os.path.realpath(b)


def listed_path(module_name):
    for module in addon_utils.modules(refresh=True):
        if module.__name__ == module_name:
            return module.__file__
    return None


def main():
    module_name, expect, type_name = arguments()
    # Enabling with default_set marks the preferences dirty; a background Blender does not save
    # them on quit, and this makes sure of it whatever the build does.
    bpy.context.preferences.use_preferences_save = False

    user_addons = bpy.utils.user_resource("SCRIPTS", path="addons")
    print("user add-on folder: " + user_addons, flush=True)
    path = listed_path(module_name)
    print("%s listed from: %s" % (module_name, path), flush=True)

    if expect == "absent":
        if path is not None:
            fail("%s is still listed, from %s" % (module_name, path))
        return

    if path is None:
        fail("%s is not listed; add-on folders searched: %s" % (module_name, addon_utils.paths()))
    # A package lists its __init__.py, a single-file add-on the file itself.
    folder = os.path.dirname(path)
    if os.path.basename(path) == "__init__.py":
        folder = os.path.dirname(folder)
    if not same_folder(folder, user_addons):
        fail("%s is listed from %s, not from the user add-on folder %s" % (module_name, path, user_addons))
    if type_name and hasattr(bpy.types, type_name):
        fail("bpy.types.%s exists before %s was enabled" % (type_name, module_name))

    errors = []

    def record(exception):
        errors.append("".join(traceback.format_exception_only(type(exception), exception)).strip())
        traceback.print_exc()

    module = addon_utils.enable(module_name, default_set=True, handle_error=record)
    if errors or module is None:
        fail("enabling %s failed: %s" % (module_name, errors[0] if errors else "no module returned"))
    loaded_default, loaded_state = addon_utils.check(module_name)
    if not (loaded_default and loaded_state) or module_name not in bpy.context.preferences.addons:
        fail("%s does not show as enabled after enabling it" % module_name)
    if not same_folder(module.__file__, path):
        fail("enabling %s loaded %s, not the listed %s" % (module_name, module.__file__, path))
    if type_name and not hasattr(bpy.types, type_name):
        fail("enabling %s did not register bpy.types.%s" % (module_name, type_name))
    print("%s enabled from %s" % (module_name, module.__file__), flush=True)

    addon_utils.disable(module_name, default_set=True, handle_error=record)
    if errors:
        fail("disabling %s failed: %s" % (module_name, errors[0]))
    if any(addon_utils.check(module_name)) or module_name in bpy.context.preferences.addons:
        fail("%s still shows as enabled after disabling it" % module_name)
    if type_name and hasattr(bpy.types, type_name):
        fail("disabling %s left bpy.types.%s registered" % (module_name, type_name))
    print("%s disabled" % module_name, flush=True)


main()
