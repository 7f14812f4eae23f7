# QELVO scene tools: a panel in the 3D view's sidebar that counts the scene's objects.

bl_info = {
    "name": "QELVO Scene Tools",
    "author": "QELVO",
    "version": (0, 3, 0),
    "blender": (3, 4, 0),
    "location": "View3D > Sidebar > QELVO",
    "description": "Scene statistics in the sidebar",
    "category": "3D View",
}

import bpy


class QELVO_PT_scene_tools(bpy.types.Panel):
    bl_label = "QELVO Scene Tools"
    bl_idname = "QELVO_PT_scene_tools"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "QELVO"

    def draw(self, context):
        self.layout.label(text="Objects: %d" % len(context.scene.objects))


def register():
    bpy.utils.register_class(QELVO_PT_scene_tools)


def unregister():
    bpy.utils.unregister_class(QELVO_PT_scene_tools)


if __name__ == "__main__":
    register()
