#!/usr/bin/env python3
"""Writes content/scenes/SampleScene.json, the game scene, from the layout below.

The scene file is what the game loads; this script is how we author it: the layout is code so that
panels, buttons and labels stay consistent. Run it after changing the layout and commit both.
UI coordinates are the 1280x720 reference space, origin bottom left, y up; positions of children are
relative to their parent. On other screens each rect keeps to its anchors (0..1 of its parent's rect):
the helpers below name the usual ones, and `safe` keeps a control inside the screen's safe area.
"""
import json
import math
import os
import sys

# Game component types that are not in the build yet are left out, so the scene always loads.
PENDING = set(os.environ.get("TH_PENDING_TYPES", "").split(",")) - {""}

W, H = 1280, 720
INK = "#2b3a55"        # text on light panels
PANEL = "#fffaf2"      # panel colour
ACCENT = "#3fa7d6"     # primary buttons
ACCENT2 = "#59c173"    # confirm
WARN = "#ee6352"       # cancel / destructive
SHADE = [0.08, 0.1, 0.16, 0.55]


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


# Anchors: (min, max) corners in the parent's rect. A point anchor keeps the rect's distance to that
# point of the parent; STRETCH makes the rect grow with its parent.
CENTRE = ((0.5, 0.5), (0.5, 0.5))
STRETCH = ((0, 0), (1, 1))
TOP, BOTTOM, LEFT, RIGHT = ((0.5, 1), (0.5, 1)), ((0.5, 0), (0.5, 0)), ((0, 0.5), (0, 0.5)), ((1, 0.5), (1, 0.5))
TOP_LEFT, TOP_RIGHT = ((0, 1), (0, 1)), ((1, 1), (1, 1))
BOTTOM_LEFT, BOTTOM_RIGHT = ((0, 0), (0, 0)), ((1, 0), (1, 0))
TOP_STRETCH = ((0, 1), (1, 1))


def anchored(n, anchors, safe=False):
    """Sets the anchors (and the safe-area flag) of a node made by node(); returns it."""
    r = next(c for c in n["components"] if c["type"] == "UiRect")
    if anchors != CENTRE:
        r["anchorMin"], r["anchorMax"] = list(anchors[0]), list(anchors[1])
    if safe:
        r["safeArea"] = True
    return n


def node(name, pos=(0, 0), size=None, comps=(), children=(), active=True, scale=None, tag=None, layer=None, id=None,
         anchors=CENTRE, safe=False, **extra):
    n = {"name": name}
    if id:
        n["id"] = id
    if tag:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if not active:
        n["active"] = False
    n["position"] = [pos[0], pos[1], 0] if len(pos) == 2 else list(pos)
    if scale is not None:
        n["scale"] = scale
    cs = []
    if size is not None:
        cs.append(comp("UiRect", size=list(size)))
    cs += [c for c in comps if c["type"] not in PENDING]
    if cs:
        n["components"] = cs
    if children:
        n["children"] = list(children)
    n.update(extra)
    if size is not None and (anchors != CENTRE or safe):
        anchored(n, anchors, safe)
    return n


def full_screen(name, children=(), comps=(), **kw):
    """A rect over the whole screen, pivot in the middle: its children are placed from the centre."""
    return node(name, (W / 2, H / 2), (W, H), comps, children, anchors=STRETCH, **kw)


def from_centre(children):
    """Children written in screen coordinates, moved into a full_screen parent."""
    for c in children:
        x, y, z = c["position"]
        c["position"] = [x - W / 2, y - H / 2, z]
    return children


def image(sprite=None, color="#ffffff", raycast=True, sliced=None, fill=None, aspect=False, cover=False):
    c = comp("UiImage", color=color, raycastTarget=raycast)
    if cover:
        c["cover"] = True  # a backdrop: cropped to the screen's shape rather than stretched
    if sprite:
        c["sprite"] = sprite
    if sliced:
        c["sliced"] = sliced
    if fill is not None:
        c["fillAmount"] = fill
    if aspect:
        c["preserveAspect"] = True
    return c


def text(s, size=28, color=INK, align=4, bold=False, font=None, wrap=True):
    c = comp("Text", text=s, fontSize=size, color=color, alignment=align, wrap=wrap)
    if bold:
        c["bold"] = True
    if font:
        c["font"] = font
    return c


def call(method, target="#controller", arg=None, component=None):
    b = {"target": target, "method": method}
    if component:
        b["component"] = component
    if arg is not None:
        if isinstance(arg, bool):
            b["arg"], b["bool"] = "bool", arg
        elif isinstance(arg, int):
            b["arg"], b["int"] = "int", arg
        elif isinstance(arg, float):
            b["arg"], b["float"] = "float", arg
        elif isinstance(arg, str) and arg.startswith("#"):
            b["arg"], b["object"] = "object", arg
        else:
            b["arg"], b["string"] = "string", arg
    return b


def button(name, pos, size, label=None, method=None, color=ACCENT, icon=None, text_size=30, children=(), id=None,
           active=True, bindings=None, label_color="#ffffff"):
    kids = []
    if icon:
        kids.append(node("Icon", (0, 0), (size[1] * 0.62, size[1] * 0.62), [image(icon, raycast=False, aspect=True)]))
    if label is not None:
        kids.append(node("Label", (0, 0), size, [text(label, text_size, label_color, bold=True, font="Comfortaa")]))
    kids += list(children)
    binds = bindings if bindings is not None else ([call(method)] if method else [])
    return node(name, pos, size, [image("Sprites/Button", color, sliced=[24, 24, 24, 24]),
                                  comp("Button", onClick=binds)], kids, id=id, active=active)


def icon_button(name, pos, icon, method, size=76, color=ACCENT, id=None, children=(), active=True, target="#controller"):
    return node(name, pos, (size, size), [image("Sprites/Circle", color),
                                          comp("Button", onClick=[call(method, target)] if method else [])],
                [node("Icon", (0, 0), (size * 0.55, size * 0.55), [image(icon, raycast=False, aspect=True)])] + list(children),
                id=id, active=active)


def panel(name, size, children=(), pos=(W / 2, H / 2), active=False, id=None, color=PANEL):
    return node(name, pos, size, [image("Sprites/Panel", color, sliced=[32, 32, 32, 32])], children, active=active, id=id)


def title(s, y, size=40):
    return node("Title", (0, y), (700, 60), [text(s, size, INK, bold=True, font="Comfortaa")])


def toggle(name, pos, label, method, on=True, width=520):
    key = name.lower().replace(' ', '_')
    return node(name, pos, (width, 70), [image(None, "#00000000"),
                                         comp("Toggle", isOn=on, graphic=f"#{key}_check",
                                              onValueChanged=[call(method)] if method else [])],
                [node("Label", (-width / 2 + 150, 0), (300, 60), [text(label, 30, INK, align=3)]),
                 node("Box", (width / 2 - 50, 0), (60, 60), [image("Sprites/Checkbox", INK, raycast=False)],
                      [node("Check", (0, 0), (48, 48), [image("Sprites/Check", ACCENT2, raycast=False)], id=f"{key}_check")])],
                id=key)


# ---------------------------------------------------------------- the interface

def main_menu():
    # Promotion tiles, named -1..-6; the promotion component puts the current pictures on them, and
    # the scene shows the first six until it does.
    tiles = [node(str(-(i + 1)), (-400 + i * 160, 0), (140, 140),
                  [image(f"Promos/{i}Ad", "#ffffff", aspect=True), comp("Button")], id=f"tile{i + 1}") for i in range(6)]
    return full_screen("Main Menu", from_centre([
        node("Background", (W / 2, H / 2), (W, H), [image("Sprites/Menu Background", "#ffffff", cover=True)], anchors=STRETCH),
        node("Logo", (W / 2, 560), (560, 190), [image("Sprites/Logo", raycast=False, aspect=True)]),
        node("Buttons", (W / 2, 360), None, [], [
            button("Play", (0, 40), (320, 96), "Play", "Tutorial", ACCENT2, text_size=42, id="play"),
            button("Settings", (-100, -80), (180, 76), "Settings", "settingsBtn", ACCENT, text_size=26),
            button("Quit", (100, -80), (180, 76), "Quit", "Exit", WARN, text_size=26),
        ]),
        # The tiles keep to the bottom edge; the banner-aware layout moves them between the two places.
        node("Promotions", (W / 2, 110), (0, 0), [comp("CustomAds", Ad_Holder1="#tile1", Ad_Holder2="#tile2",
                                                        Ad_Holder3="#tile3", Ad_Holder4="#tile4", Ad_Holder5="#tile5",
                                                        Ad_Holder6="#tile6")], tiles, id="promotions", anchors=BOTTOM),
        node("Promotions Place Banner", (W / 2, 110), (0, 0), anchors=BOTTOM),
        node("Promotions Place", (W / 2, 110), (0, 0), anchors=BOTTOM),
    ]), id="main_menu")


def hud():
    top = node("Top Panel", (W / 2, H - 48), None, [], [
        node("Top Bar", (0, 0), None, [], [
            node("Shade", (0, 0), (W, 96), [image(None, [1, 1, 1, 0.0], raycast=False)], anchors=TOP_STRETCH),
            # The arrival pointer swings towards the mail button, so both keep to the top right.
            node("Arrival Pointer", (470, -40), (70, 70), [image("Sprites/Arrow", "#ffcc33", raycast=False)], active=False,
                 rotation=[0, 0, 90], anchors=TOP_RIGHT, safe=True),
            node("Pointer Spot", (560, -40), (0, 0), anchors=TOP_RIGHT, safe=True),
        ]),
        anchored(node("Coins", (-540, 0), (190, 64), [image("Sprites/Button", [1, 1, 1, 0.92], sliced=[24, 24, 24, 24], raycast=False)], [
            node("Coin", (-62, 0), (48, 48), [image("Sprites/Coin", raycast=False)]),
            node("Cash", (24, 0), (120, 56), [text("0", 32, INK, bold=True)], id="cash"),
        ], id="coins", active=False), TOP_LEFT, safe=True),
        node("Room Name", (-470, -70), (330, 50), [image("Sprites/Button", [0.17, 0.23, 0.33, 0.6], sliced=[24, 24, 24, 24], raycast=False)],
             [node("Text", (0, 0), (320, 46), [text("Drawing Room", 26, "#ffffff", bold=True)])], id="room_name", active=False,
             anchors=TOP_LEFT, safe=True),
        node("Progress", (0, 0), (420, 70), [image("Sprites/Button", [1, 1, 1, 0.92], sliced=[24, 24, 24, 24]),
                                               comp("Button", onClick=[call("btn_taskList")])], [
            node("Bar", (30, 0), None, [], [
                node("Fill", (0, 0), (300, 26), [image("Sprites/Bar", ACCENT2, raycast=False, fill=0.0)]),
                node("Frame", (0, 0), (300, 26), [image("Sprites/Bar", [0.17, 0.23, 0.33, 0.2], raycast=False)]),
                node("Icon", (-185, 0), (44, 44), [image("Sprites/List", INK, raycast=False)]),
                node("All Done", (168, 0), (44, 44), [image("Sprites/Check", ACCENT2, raycast=False)], active=False),
            ]),
            node("Hint", (0, -56), (300, 30), [text("Tap to see your tasks", 20, "#ffffff")], active=False),
        ], id="progress", active=False, anchors=TOP, safe=True),
        node("Tab Button", (560, 0), (76, 76), [image("Sprites/Circle", ACCENT), comp("Button", onClick=[call("tabBtn")])], [
            node("Icon", (0, 0), (42, 42), [image("Sprites/Mail", raycast=False)]),
            # Shows when a new job offer arrives, until the tab screen is opened.
            node("Marker", (26, 26), (26, 26), [image("Sprites/Badge", raycast=False)], active=False),
        ], id="tab_button", active=False, anchors=TOP_RIGHT, safe=True),
        anchored(icon_button("Exit Button", (460, 0), "Sprites/Home", "mainMenuButton", 76, WARN, id="exit_button", active=False),
                 TOP_RIGHT, safe=True),
        # The pause control, for phones without a back key: opens the pause panel as the back key does.
        anchored(icon_button("Pause Button", (360, 0), "Sprites/Pause", "pauseResumeButton", 76, INK, id="pause_button",
                             active=False), TOP_RIGHT, safe=True),
    ], id="top_panel")
    task_list = node("Task List", (W / 2, 420), (560, 330), [image("Sprites/Panel", [1, 0.98, 0.95, 0.96], sliced=[32, 32, 32, 32]),
                                                              comp("ScrollView", content="#task_content", viewport="#task_viewport")], [
        node("Viewport", (0, 0), (530, 300), [image(None, "#00000000")], [
            node("Content", (0, 140), (520, 10), [comp("VerticalLayout", spacing=8, paddingTop=4, fitHeight=True)], id="task_content"),
        ], id="task_viewport"),
    ], active=False, id="task_view", anchors=TOP, safe=True)  # hangs under the task bar
    # The stick: a 240 px base under the left thumb. The handle travels the whole base radius
    # (handleRange 1 = 120 px) and the first tenth of it (12 px) reads as no input, so a resting thumb
    # does not creep the player forward.
    joystick = node("Joystick Panel", (190, 180), None, [], [
        node("Joystick", (0, 0), (240, 240), [image("Sprites/Joystick Base", [1, 1, 1, 0.8]),
                                               comp("FixedJoystick", handle="#joystick_handle", handleRange=1, deadZone=0.1,
                                                    **{"//": "handleRange in base half sizes; deadZone share of it"})], [
            node("Handle", (0, 0), (110, 110), [image("Sprites/Joystick Handle", raycast=False)], id="joystick_handle"),
        ], id="joystick", anchors=BOTTOM_LEFT, safe=True),
    ], id="joystick_panel", active=False)
    # The look-and-tap field: everything right of the stick's strip, to the screen's right edge.
    touch = node("Touch Field Panel", (W / 2 + 200, H / 2), None, [], [
        node("Touch Field", (0, 0), (W - 400, H), [image(None, "#00000000"), comp("FixedTouchField")], id="touch_field",
             anchors=STRETCH),
    ], id="touch_panel", active=False)
    # Tools and the bucket stay under the right thumb.
    tools = node("Tools", (W - 90, 300), None, [], [
        anchored(icon_button("Mop Button", (0, 120), "Sprites/Mop", "setMopActive", 100, "#ffffff", id="mop_btn", active=False),
                 BOTTOM_RIGHT, safe=True),
        anchored(icon_button("Hand Button", (0, 0), "Sprites/Hand", "setHandActive", 100, "#ffffff", id="hand_btn"),
                 BOTTOM_RIGHT, safe=True),
        anchored(icon_button("Trowel Button", (0, -120), "Sprites/Trowel", "setTrowlerActive", 100, "#ffffff", id="trowler_btn",
                             active=False), BOTTOM_RIGHT, safe=True),
        # Beside the trowel, in the tool menu: it shows with the trowel and hides with the menu.
        anchored(icon_button("Bucket Button", (-120, -120), "Sprites/Bucket", "getBucket", 90, "#ffffff", id="bucket_btn",
                             active=False), BOTTOM_RIGHT, safe=True),
    ], id="tools_panel", active=False)
    prompt = node("Prompt", (W / 2, 150), (620, 70), [image("Sprites/Button", [0.1, 0.13, 0.2, 0.72], sliced=[24, 24, 24, 24], raycast=False),
                                                 comp("PromptBackdrop")],
                  [node("Text", (0, 0), (600, 64), [text("", 30, "#ffffff", bold=True)], id="prompt_text")], active=False, id="prompt",
                  anchors=BOTTOM, safe=True)
    instructions = node("Instructions", (W / 2, 70), None, [], [
        node("Hint", (0, 80), (700, 40), [text("Drag to move it, tap to put it down", 26, "#ffffff", bold=True)], anchors=BOTTOM,
             safe=True),
        anchored(icon_button("Turn Left", (-220, 0), "Sprites/Rotate Left", None, 96, ACCENT, id="turn_left"), BOTTOM, safe=True),
        anchored(icon_button("Cancel", (0, 0), "Sprites/Cancel", "RevertObject", 96, WARN), BOTTOM, safe=True),
        anchored(icon_button("Turn Right", (220, 0), "Sprites/Rotate Right", None, 96, ACCENT, id="turn_right"), BOTTOM, safe=True),
    ], active=False, id="instruction_panel")
    for hold, right in (("turn_left", False), ("turn_right", True)):
        for n in instructions["children"]:
            if n.get("id") == hold and "HoldButton" not in PENDING:
                n["components"].append(comp("HoldButton", onPressed=[call("RotateRight", arg=right)],
                                            onReleased=[call("RotateCompleted")]))
    # Parked below the bottom edge (world y -150) on every screen.
    notice = node("Task Complete Notice", (W / 2, -150), (620, 90), [image("Sprites/Button", ACCENT2, sliced=[24, 24, 24, 24], raycast=False)],
                  [node("Text", (0, 0), (600, 80), [text("Tasks in Room are Completed", 30, "#ffffff", bold=True)])], id="notice",
                  anchors=BOTTOM)
    coins_popup = node("Coins Popup", (W / 2, H / 2 + 40), (520, 120), [image("Sprites/Panel", WARN, sliced=[32, 32, 32, 32], raycast=False)],
                       [node("Text", (0, 0), (480, 100), [text("Not enough coins!\nFinish tasks to earn more.", 28, "#ffffff", bold=True)])],
                       active=False, id="coins_popup")
    no_room_popup = node("No Room Popup", (W / 2, H / 2 + 40), (520, 120), [image("Sprites/Panel", WARN, sliced=[32, 32, 32, 32], raycast=False)],
                         [node("Text", (0, 0), (480, 100), [text("No room for the bucket here.\nStep back and try again.", 28, "#ffffff",
                                                                 bold=True)])],
                         active=False, id="no_room_popup")
    confirm = panel("Bucket Confirmation", (560, 300), [
        node("Question", (0, 50), (500, 120), [text("Do you want to buy plaster bucket?", 30, INK, bold=True)]),
        button("Buy", (-120, -90), (200, 80), "Buy", "BuyBucket", ACCENT2),
        button("Close", (120, -90), (200, 80), "Cancel", "getBucket", WARN),
    ], id="bucket_confirmation")
    return [touch, joystick, top, task_list, tools, prompt, instructions, notice, coins_popup, no_room_popup, confirm]


def panels():
    overlay = node("Overlay", (W / 2, H / 2), (W, H), [image(None, SHADE)], active=False, id="overlay", anchors=STRETCH)
    pause = panel("Pause", (520, 560), [
        title("Paused", 220),
        button("Resume", (0, 110), (360, 84), "Resume", "pauseResumeButton", ACCENT2),
        button("Settings", (0, 10), (360, 84), "Settings", "settingsBtn"),
        button("Share", (0, -90), (360, 84), "Share", None, ACCENT, id="share_button",
               bindings=[call("ClickSound"), call("ShareScreenshotWithText", target="#share", component="Test")]),
        button("Main Menu", (0, -190), (360, 84), "Main Menu", "mainMenuButton", WARN),
    ], id="pause")
    # Children 0-2 are the three setting toggles the game reads by index; the player's own control
    # settings follow them in a second column and are driven by the "Player Settings" object.
    settings = panel("Settings", (960, 600), [
        toggle("Prompts Toggle", (-225, 130), "Action prompts", "ActionIndicator_Toggle", width=420),
        toggle("Sound Toggle", (-225, 40), "Sound effects", "Toggle_Sound", width=420),
        toggle("Music Toggle", (-225, -50), "Music", "Toggle_Music", width=420),
        title("Settings", 245),
        node("Divider", (0, 40), (4, 300), [image("Sprites/Bar", [0.17, 0.23, 0.33, 0.15], raycast=False)]),
        node("Look Speed", (225, 130), (420, 70), [], [
            node("Label", (-100, 0), (220, 60), [text("Look speed", 30, INK, align=3)]),
            icon_button("Slower", (10, 0), "Sprites/Back", "LookSensitivityDown", 60, ACCENT, target="#player_settings"),
            node("Value", (85, 0), (90, 56), [text("100%", 28, INK, bold=True)], id="look_speed_value"),
            icon_button("Faster", (160, 0), "Sprites/Arrow", "LookSensitivityUp", 60, ACCENT, target="#player_settings"),
        ]),
        toggle("Invert Look Toggle", (225, 40), "Invert look", None, on=False, width=420),
        toggle("Head Bob Toggle", (225, -50), "Head bob", None, width=420),
        node("Render Scale", (225, -122), (420, 56), [], [
            node("Label", (-100, 0), (220, 52), [text("Render scale", 27, INK, align=3)]),
            icon_button("Lower", (10, 0), "Sprites/Back", "RenderScaleDown", 52, ACCENT, target="#display_settings"),
            node("Value", (85, 0), (90, 52), [text("Auto", 28, INK, bold=True)], id="render_scale_value"),
            icon_button("Higher", (160, 0), "Sprites/Arrow", "RenderScaleUp", 52, ACCENT, target="#display_settings"),
        ]),
        button("Restart", (-170, -200), (280, 84), "Restart game", "AskRestart", WARN, text_size=26),
        button("Back", (170, -200), (280, 84), "Back", "settingsBtn"),
    ], id="settings")
    tab = panel("Tab Screen", (640, 480), [
        # The title carries the dark strip the at-home note fades in on (drawn before the note, so
        # behind it; the note itself must stay child 3 of the panel).
        dict(title("Jobs", 180), children=[node("Note Strip", (0, -350), (560, 50),
                                                 [image("Sprites/Button", [0.17, 0.23, 0.33, 0.9], sliced=[24, 24, 24, 24],
                                                        raycast=False),
                                                  comp("PromptBackdrop", label="#home_text")])]),
        node("Email Button", (0, 40), (360, 110), [image("Sprites/Button", ACCENT, sliced=[24, 24, 24, 24]),
                                                   comp("Button", onClick=[call("openEmails")])], [
            node("Badge", (160, 40), (44, 44), [image("Sprites/Badge", raycast=False)], active=False),
            node("Icon", (-120, 0), (64, 64), [image("Sprites/Mail", raycast=False)]),
            node("Label", (30, 0), (240, 80), [text("Job offers", 32, "#ffffff", bold=True, font="Comfortaa")]),
        ], id="email_button"),
        icon_button("Close", (270, 190), "Sprites/Cancel", "tabBtn", 70, WARN),
        node("Home Text", (0, -170), (500, 40), [text(AT_HOME_TEXT, 24, [1, 1, 1, 0])], id="home_text"),  # fades in and out when pressed at home
        button("My House", (0, -90), (360, 84), "My house", "MyHouse", ACCENT2, icon=None),
    ], id="tab_screen")
    emails = panel("Emails", (860, 600), [
        title("Job offers", 255),
        node("List", (0, -10), (800, 440), [comp("ScrollView", content="#email_screen", viewport="#email_viewport")], [
            node("Viewport", (0, 0), (800, 440), [image(None, "#00000000")], [
                node("Content", (0, 215), (780, 10), [comp("VerticalLayout", spacing=12, paddingTop=6, fitHeight=True)], id="email_screen"),
            ], id="email_viewport"),
        ]),
        icon_button("Back", (390, 260), "Sprites/Back", "openEmails", 70, WARN),
        node("No More Offers", (0, -265), (760, 40), [text(NO_MORE_OFFERS, 22, INK)], active=False),
    ], id="email_panel")
    opened = panel("Opened Email", (860, 600), [
        node("Picture", (-330, 190), (150, 150), [image(None, raycast=False, aspect=True)]),
        node("Sender", (80, 220), (600, 50), [text("Sender:  ", 30, INK, align=3, bold=True)]),
        node("Subject", (80, 160), (600, 50), [text("Subject:  ", 28, INK, align=3)]),
        node("Body", (0, -40), (760, 260), [text("", 26, INK, align=0)]),
        button("Continue", (140, -240), (300, 80), "Take the job", "ContinueButton", ACCENT2, text_size=26),
        button("Back", (-200, -240), (220, 80), "Back", "openEmail", WARN),
    ], id="opened_email")
    exitc = panel("Exit Confirmation", (560, 300), [
        node("Question", (0, 50), (500, 100), [text("Do you really want to quit?", 32, INK, bold=True)]),
        button("Yes", (-120, -80), (200, 80), "Yes", "YesButton", WARN),
        button("No", (120, -80), (200, 80), "No", "NoButton", ACCENT2),
    ], id="exit_confirmation")
    loading = node("Loading", (0, 0), None, [], [
        node("Background", (W / 2, H / 2), (W, H), [image("Sprites/Menu Background", cover=True)], anchors=STRETCH),
        anchored(node("Bar", (W / 2, 160), (700, 36), [image("Sprites/Bar", [0.17, 0.23, 0.33, 0.25]), comp("Scrollbar", handle="#loading_fill", size=0.0,
                                                                                              interactable=False)], [
            node("Fill", (0, 0), (700, 36), [image("Sprites/Bar", ACCENT2, raycast=False)], id="loading_fill"),
            node("Percent", (0, 60), (300, 50), [text("0%", 36, INK, bold=True)]),
        ]), BOTTOM, safe=True),
        node("Logo", (W / 2, 430), (560, 190), [image("Sprites/Logo", raycast=False, aspect=True)]),
    ], active=False, id="loading")
    intro = node("Intro", (W / 2, H / 2), None, [], [
        # The intro fades this image in to white, which shows the menu backdrop picture.
        # The mascot waits past the left edge and the card below the bottom one, on every screen, until
        # they slide to their places.
        node("Backdrop", (0, 0), (W, H), [image("Sprites/Menu Background", [1, 1, 1, 0], raycast=False, cover=True)], [
            node("Mascot Place", (-300, 0)),
            node("Mascot", (-900, 0), (300, 300), [image("Sprites/Mop", raycast=False, aspect=True)], anchors=LEFT),
            node("Card Place", (180, 0)),
            node("Card", (180, -700), (620, 420), [image("Sprites/Panel", "#3fa7d6", sliced=[32, 32, 32, 32])], anchors=BOTTOM, children=[
                node("Text", (0, 90), (560, 200), [text("Welcome to Tidyholm!\nClean houses, earn coins and take new jobs.", 32, [0.17, 0.23, 0.33, 0], bold=True)]),
                node("Dont Show", (0, -40), (420, 60), [image(None, "#00000000"), comp("Button", onClick=[call("DontShowAgain")])], [
                    node("Label", (40, 0), (320, 50), [text("Don't show again", 26, "#ffffff", align=3)]),
                    node("Box", (-170, 0), (50, 50), [image("Sprites/Checkbox", "#ffffff", raycast=False)], [
                        node("Check", (0, 0), (40, 40), [image("Sprites/Check", ACCENT2, raycast=False)], active=False)]),
                ]),
                button("Start", (0, -140), (300, 90), "Let's go!", "play", ACCENT2, text_size=34),
            ]),
        ], anchors=STRETCH),
    ], id="intro")
    # The start control of the card shows only when the intro reveals it.
    intro["children"][0]["children"][3]["children"][2]["scale"] = [0, 0, 0]
    overlay_tut = node("Tutorial Overlay", (W / 2, H / 2), None, [], [
        anchored(button("Skip", (520, -300), (180, 64), "Skip", "TutorialSkipped", WARN, text_size=24), BOTTOM_RIGHT, safe=True),
        # Each hint stays beside the control it explains.
        node("Look Hint", (200, -40), (520, 120), anchors=RIGHT, safe=True, comps=[image("Sprites/Panel", [0.1, 0.13, 0.2, 0.7], sliced=[32, 32, 32, 32], raycast=False)], children=[
            node("Text", (0, 0), (500, 100), [text("Drag on the right side to look around", 28, "#ffffff", bold=True)]),
            node("Hand", (0, -130), (110, 110), [image("Sprites/Gesture 0", raycast=False),
                                                  comp("TutorialAnim", gestureSprites=["Sprites/Gesture 0", "Sprites/Gesture 1",
                                                                                        "Sprites/Gesture 2", "Sprites/Gesture 3"])]),
        ]),
        node("Walk Hint", (-260, -40), (520, 120), [image("Sprites/Panel", [0.1, 0.13, 0.2, 0.7], sliced=[32, 32, 32, 32], raycast=False)],
             [node("Text", (0, 0), (500, 100), [text("Push the joystick far to walk", 28, "#ffffff", bold=True)])], active=False,
             anchors=LEFT, safe=True),
        node("Task Hint", (0, 40), (560, 120), [image("Sprites/Panel", [0.1, 0.13, 0.2, 0.7], sliced=[32, 32, 32, 32], raycast=False)],
             [node("Text", (0, 0), (540, 100), [text("Tap the task bar to see your jobs", 28, "#ffffff", bold=True)])], active=False,
             anchors=TOP, safe=True),
    ], active=False, id="tutorial_overlay")
    pointer = node("Task Pointer", (W / 2 - 260, H - 50), (70, 70), [image("Sprites/Arrow", "#ffcc33", raycast=False)], active=False,
                   id="task_pointer", anchors=TOP, safe=True)  # beside the task bar
    stars = [node(f"Star {i}", (-160 + 80 * i, 0), (70, 70), [image("Sprites/Star", raycast=False)], scale=[0, 0, 0]) for i in range(5)]
    rate = node("Rate Panel", (W / 2, H / 2), None, [], [
        node("Card", (0, 0), (600, 400), [image("Sprites/Panel", PANEL, sliced=[32, 32, 32, 32])], [
            node("Stars", (0, 90), None, [], stars),
            node("Text", (0, 0), (540, 80), [text("Enjoying Tidyholm? Rate us!", 32, INK, bold=True)]),
            button("Rate", (120, -110), (220, 80), "Rate", "YesGoingForRate", ACCENT2),
            button("Later", (-120, -110), (220, 80), "Later", "HideRatePanel", WARN),
        ]),
    ], scale=[0, 0, 0], id="rate_panel")
    # Asked before the restart wipes the save: a dimmed screen with its own card, over the settings.
    restart = full_screen("Restart Confirmation", [
        node("Card", (0, 0), (600, 320), [image("Sprites/Panel", PANEL, sliced=[32, 32, 32, 32])], [
            node("Question", (0, 50), (520, 130), [text("Start over? Your houses, coins and emails will be lost.", 30, INK, bold=True)]),
            button("Cancel", (-130, -85), (230, 80), "Cancel", "CancelRestart", ACCENT2),
            button("Start Over", (130, -85), (230, 80), "Start over", "Restart", WARN),
        ]),
    ], comps=[image(None, SHADE)], active=False, id="restart_confirmation")
    return [overlay, pause, settings, restart, tab, emails, opened, exitc, loading, intro, overlay_tut, pointer, rate]


def templates():
    row = node("Task Row", (0, 0), (500, 64), [image("Sprites/Task Row", [1, 1, 1, 1], sliced=[20, 20, 20, 20], raycast=False)], [
        # The count ends short of the tick that the finished-row sprite draws at the right end.
        node("Title", (-62, 0), (356, 56), [text("Room - Task", 20, INK, align=3, bold=True)]),
        node("Count", (132, 0), (76, 56), [text("0 / 0", 24, INK, align=5, bold=True, wrap=False)]),
    ], active=False, id="row_template")
    item = node("Email Item", (0, 0), (760, 150), [image("Sprites/Panel", "#ffffff", sliced=[32, 32, 32, 32], raycast=False)], [
        node("Picture Frame", (-310, 0), (110, 110), [], [node("Picture", (0, 0), (110, 110), [image(None, raycast=False, aspect=True)])]),
        node("Sender", (20, 45), (500, 40), [text("Sender:  ", 24, INK, align=3, bold=True)]),
        node("Subject", (20, 5), (500, 40), [text("Subject:  ", 22, INK, align=3)]),
        node("Preview", (-30, -42), (400, 52), [text("", 18, [0.17, 0.23, 0.33, 0.75], align=3)]),
        # Wide enough for "COMPLETED" on one line.
        node("Open", (270, 0), (180, 70), [image("Sprites/Button", ACCENT, sliced=[24, 24, 24, 24]), comp("Button")], [
            node("Label", (0, 0), (170, 70), [text("Open", 20, "#ffffff", bold=True, wrap=False)])]),
    ], active=False, id="email_template")
    return [row, item]


# ---------------------------------------------------------------- the world

def world():
    # Tool models held in view, built from primitives; +x right, +y up, +z ahead of the camera.
    skin = {"color": "#e9b48f", "smoothness": 0.25}
    sleeve = {"color": "#3fa7d6", "smoothness": 0.1}
    glove = {"color": "#f2c14e", "smoothness": 0.35}

    # They cast no shadows: held at the camera, they would only redraw the shadow map every step. They
    # are drawn over the world (firstPerson), so a tool held against a wall or a table never sinks in.
    def part(name, mesh, pos, scale, material, rotation=(0, 0, 0), **kw):
        return node(name, pos, None, [comp("MeshRenderer", mesh=mesh, materials=[material], castShadows=False, firstPerson=True)],
                    scale=list(scale), rotation=list(rotation), **kw)

    def hand(side, x, material):
        # A relaxed right (or mirrored left) hand reaching forward, palm down, the cuff of a blue sleeve.
        m = 1 if side == "Right" else -1
        fingers = [part(f"Finger {i}", "Capsule", (m * (-0.03 + 0.02 * i), 0.0, 0.085 - 0.006 * abs(i - 1.5)),
                        (0.018, 0.034, 0.018), material, rotation=(80, 0, 0)) for i in range(4)]
        return node(f"{side} Hand", (x, 0, 0), None, [], [
            part("Sleeve", "Cylinder", (0, -0.01, -0.16), (0.085, 0.09, 0.085), sleeve, rotation=(80, 0, 0)),
            part("Wrist", "Cylinder", (0, 0, -0.08), (0.06, 0.05, 0.05), material, rotation=(80, 0, 0)),
            part("Palm", "Sphere", (0, 0, 0), (0.1, 0.04, 0.12), material),
            part("Thumb", "Capsule", (m * -0.06, 0.0, 0.02), (0.02, 0.035, 0.02), material, rotation=(70, m * 40, 0)),
        ] + fingers)

    def pointing_down(d):
        """Euler angles that turn a part's -y (the way a pole hangs from its grip) to direction d."""
        n = math.sqrt(sum(c * c for c in d))
        x, y, z = (c / n for c in d)
        pitch = -math.degrees(math.acos(-y))  # -y tilted forward by this much...
        yaw = math.degrees(math.atan2(-x, z))  # ...then turned about the vertical
        return [round(pitch, 2), round(-yaw, 2), 0]

    # The mop: a red grip at the hand, a long wooden stick, and at its end a string mop head, a blue
    # clamp with a skirt of white strands flaring out all round, out ahead at the bottom right of the
    # view (a cylinder is 1 tall, a capsule 2). The stick and the head are apart so that the mop can
    # reach out to a patch (its stick grows, its head lies flat on the surface).
    mop_reach = (-0.18, -0.23, 0.57)  # grip to head, in the view's frame
    mop_length = round(math.sqrt(sum(c * c for c in mop_reach)), 3)
    strand = {"color": "#f3efe6", "smoothness": 0.1}
    strands = []
    for i in range(12):
        a = 2 * math.pi * (i + 0.5 * (i % 2)) / 12
        out = (math.cos(a), -0.55 - 0.25 * (i % 2), math.sin(a))
        strands.append(part(f"Strand {i}", "Capsule", (round(0.07 * out[0], 4), round(-0.045 + 0.06 * out[1], 4), round(0.07 * out[2], 4)),
                            (0.036, 0.065, 0.036), strand, rotation=pointing_down(out)))
    mop_head = node("Mop Head", (0, -mop_length, 0), None, [], [
        part("Collar", "Cylinder", (0, 0, 0), (0.045, 0.05, 0.045), {"color": "#9aa5b1", "smoothness": 0.7}),
        part("Clamp", "Cylinder", (0, -0.035, 0), (0.1, 0.035, 0.1), {"color": "#3fa7d6", "smoothness": 0.3}),
    ] + strands, scale=[1.4, 1.4, 1.4])
    mop = node("Mop", (0.3, -0.22, 0.38), None, [comp("Animator", eulerAmplitude=[3, 0, 4], positionAmplitude=[0.012, 0.008, 0.012],
                                                   period=0.6, enabled=False)], [
        node("Pole", (0, 0, 0), None, [], [
            part("Grip", "Capsule", (0, 0.04, 0), (0.032, 0.07, 0.032), {"color": "#e4572e", "smoothness": 0.3}),
            part("Stick", "Cylinder", (0, -mop_length / 2, 0), (0.022, mop_length, 0.022), {"color": "#c8864a", "smoothness": 0.4}),
            mop_head,
        ], rotation=pointing_down(mop_reach)),
    ], active=False, id="mop")

    # The plastering trowel: a broad steel blade, tip raised towards the view so its face shows, and a
    # wooden handle on a post over the blade's back half.
    trowel = node("Trowel", (0.27, -0.24, 0.56), None, [], [
        part("Blade", "Box", (0, 0, 0.08), (0.14, 0.006, 0.26), {"color": "#d5dde5", "smoothness": 0.85}),
        part("Heel", "Box", (0, 0.004, -0.02), (0.14, 0.004, 0.05), {"color": "#9aa5b1", "smoothness": 0.8}),
        part("Post", "Cylinder", (0, 0.03, 0.0), (0.012, 0.03, 0.012), {"color": "#7d8793", "smoothness": 0.8}),
        part("Handle", "Capsule", (0, 0.065, -0.02), (0.034, 0.07, 0.034), {"color": "#b9783f", "smoothness": 0.35},
             rotation=(90, 0, 0)),
        part("Cap", "Sphere", (0, 0.065, -0.095), (0.04, 0.04, 0.03), {"color": "#e4572e", "smoothness": 0.3}),
        part("Plaster", "Sphere", (0, 0.012, 0.11), (0.11, 0.024, 0.16), {"color": "#f3efe6"}, active=False,
             id="plaster_on_trowel"),
    ], rotation=[-28, -18, 8], active=False, id="trowel")

    # The bin bag the left hand holds up while the right tosses a bag into it; shown only then.
    sack = {"color": "#2f5d3a", "smoothness": 0.55}
    bin_bag = node("Bin Bag", (-0.2, 0.1, 0.24), None, [], [
        part("Sack", "Sphere", (0, 0, 0), (0.16, 0.18, 0.16), sack),
        part("Rim", "Cylinder", (0, 0.075, 0), (0.13, 0.012, 0.13), sack),
        part("Mouth", "Cylinder", (0, 0.08, 0), (0.11, 0.01, 0.11), {"color": "#12261a"}),
        part("Tie", "Capsule", (0.06, 0.09, 0.03), (0.015, 0.03, 0.015), sack, rotation=(0, 0, -40)),
    ], active=False)

    tool_models = node("Tools", (0, 0, 0), None, [], [
        node("Hands", (0, -0.21, 0.42), None, [], [hand("Right", 0.22, skin), hand("Left", -0.22, skin), bin_bag],
             rotation=[8, 0, 0], id="hands"),
        mop,
        trowel,
    ])
    # The controller's children 0, 1 and 2 are the mop, the trowel and the hands: the end of the tutorial
    # (and every house switch) hides 0 and 1 and shows 2, so the player holds the hands, matching the
    # tool menu, which then shows the hand button.
    by_id = {n["id"]: n for n in tool_models["children"]}
    controller = node("Controller", (0, 0, 0), None, [comp("rayCastSript", **controller_fields())],
                      [by_id["mop"], by_id["trowel"], by_id["hands"]], id="controller")
    camera = node("Main Camera", (0, 0.75, 0), None, [comp("Camera", fieldOfView=62, nearClipPlane=0.03, farClipPlane=80,
                                                           backgroundColor="#cfe8f7"),
                                                      comp("AudioSource", playOnAwake=False)], [controller], tag="MainCamera", id="camera")
    player = node("Player", (2.5, 0.9, 1.5), None, [
        comp("CharacterMover", radius=0.3, height=1.7, stepOffset=0.3, slopeLimit=45, interpolate=True),
        comp("FirstPersonController", **player_fields()),
        comp("AudioSource", playOnAwake=False, volume=0.6),
        comp("joystickMovement", joyStick="#joystick", fixedTouchField="#touch_field"),
        comp("RoomDetector", roomName="#room_name_text"),
    ], [camera], tag="Player", layer="Player", id="player")
    light = node("Sun", (0, 10, 0), None, [comp("Light", color="#fff4e0", intensity=1.1, ambient="#8a9bb5", shadows=True)],
                 rotation=[50, 35, 0])
    sounds = node("Sounds", (0, 0, 0), None, [], [
        node("Music", (0, 0, 0), None, [comp("AudioSource", clip="Music/Calm", loop=True, volume=0.45)], id="music"),
        node("Trash", (0, 0, 0), None, [comp("AudioSource", clip="Sounds/Trash", playOnAwake=False)], id="trash_audio"),
        node("Door Open", (0, 0, 0), None, [comp("AudioSource", clip="Sounds/Door Open", playOnAwake=False)], id="door_open_audio"),
        node("Door Close", (0, 0, 0), None, [comp("AudioSource", clip="Sounds/Door Close", playOnAwake=False)], id="door_close_audio"),
    ])
    particles = node("Dirt Particles", (0, -50, 0), None, [], [
        node("Burst", (0, 0, 0), None, [comp("ParticleSystem", count=40, lifetime=0.9, speed=1.6, size=0.07, color="#bfe8ff",
                                             gravity=-1.5, spread=0.9, playOnAwake=False)])], id="dirt_particles")
    bucket = node("Bucket Template", (0, 0, 0), None, [
        comp("BoxCollider", size=[0.34, 0.36, 0.34], center=[0, 0.18, 0]),
        comp("Rigidbody", mass=2, useGravity=True, constraints=112, collisionDetection=1, interpolation=1),
        comp("BucketScript")], [
        node("Pail", (0, 0.18, 0), None, [comp("MeshRenderer", mesh="Cylinder", materials=[{"color": "#5fa8d3", "smoothness": 0.5}])],
             scale=[0.32, 0.34, 0.32]),
        node("Plaster", (0, 0.345, 0), None, [comp("MeshRenderer", mesh="Cylinder", materials=[{"color": "#f3efe6"}])],
             scale=[0.28, 0.02, 0.28]),
    ], active=False, tag="Bucket", layer="Bucket", id="bucket_template")
    houses = [node(name, (0, 0, 0), None, [], active=False, expand="house", deferred=True,
                   source=f"houses/{name}", id=f"house{i}")
              for i, name in enumerate(HOUSES)]
    ads = node("Ads Creator", (0, 0, 0), None, [comp("Ads", myAds="prefab:prefabs/Ad Object")])
    # Applies the player's look speed, invert-look and head-bob settings at start and keeps the settings
    # panel's extra controls in step; it sits outside the panel so it starts with the scene.
    player_settings = node("Player Settings", (0, 0, 0), None, [comp(
        "PlayerSettings", invertYToggle="#invert_look_toggle", headBobToggle="#head_bob_toggle",
        sensitivityLabel="#look_speed_value", sensitivityStep=0.25)], id="player_settings")
    # The render scale is applied at start, so its component sits outside the (hidden) settings panel.
    display_settings = node("Display Settings", (0, 0, 0), None, [comp("RenderScaleSetting", label="#render_scale_value")],
                            id="display_settings")
    # Sharing lives on an object of its own, always shown, so a pending share outlives the pause panel.
    share = node("Share", (0, 0, 0), None, [comp("Test")], id="share")
    return [node("Global Values", (0, 0, 0), None, [comp("GlobalValues")]), light, player, player_settings, sounds, particles,
            bucket, ads, share, display_settings] + houses


HOUSES = ["My House", "House 1", "House 2", "House 3"]

# Sender table rows: (name, subject, body). Row k is used with the picture "Senders/k". Bodies hold no "/"
# (the saved email list uses it as a separator); a line break or two blanks start a new sentence.
SENDERS = [
    ("Mrs. Alder", "Spring cleaning, please!",
     "Hello!  My house needs a good spring clean before my grandchildren visit.  Can you help?"),
    ("Tom Becker", "Help after the party",
     "We had a big party last weekend.\nThe house is a mess and I need it spotless by Friday."),
    ("Lina Cho", "Moving out", "I am moving out soon and the landlord wants everything clean and the walls repaired."),
    ("Oskar Dahl", "Old family home", "The old family home has been empty for years.  Dust, mould and cracks everywhere."),
    ("Priya Eng", "Busy week", "I work long shifts this week.  Could you tidy the house while I am away?"),
    ("Hugo Fern", "Renovation leftovers", "The builders left trash and cracked plaster behind.\nPlease make it nice again."),
    ("Maja Gran", "Holiday rental", "Guests arrive on Saturday.  The rooms must shine and every wall must be smooth."),
    ("Ravi Holm", "A favour for a friend", "My friend recommended you.  My flat needs a real cleaning hero!"),
    ("Ada Ishii", "Cat hair everywhere", "My three cats love the sofa a little too much.\nSome bags of rubbish need to go too."),
    ("Gus Jansen", "Before the house sale",
     "Buyers come to look at the house next week.\n\nIt should look its very best, walls and all."),
]

# Texts the scene provides around the email list.
NO_MORE_OFFERS = "That's every job for now. No further offers will come."
AT_HOME_TEXT = "You are already at home!"


def controller_fields():
    return {
        "//": "Scene values: RayCastingDistance reaches a bag on the floor or a wall patch from a step away without "
              "picking things through the next room; a bucket costs five finished tasks.",
        # Metres: from eye height (1.6 m) the ray reaches the floor about 2.7 m ahead and a wall from
        # arm's length plus a step, but stops short of the next room.
        "RayCastingDistance": 3.2,
        "actionCall_textPanel": "#prompt", "text": "#prompt_text",
        "hands": "#hands", "mop": "#mop", "p_trowler": "#trowel", "hand_btn": "#hand_btn", "mop_btn": "#mop_btn",
        "trowler_btn": "#trowler_btn", "Bucket_btn": "#bucket_btn", "plaster_onTrowler": "#plaster_on_trowel",
        "plasterBucket": "#bucket_template",
        # Coins: each task pays 10, so a spare bucket is the pay of five tasks.
        "bucketPrice": 50,
        "BucketPurchaseConfirmation": "#bucket_confirmation", "paintCoinsPopup": "#coins_popup",
        "noRoomPopup": "#no_room_popup", "Cash": "#cash",
        "dirt_Cleaning_PS": "#dirt_particles", "RepaiedWallTexture": "Textures/Repaired Wall",
        "content": "#task_content", "prefabText": "#row_template", "OnTasksComplete": "Sprites/Task Done",
        "TaskCompleteNotify": "#notice", "TaskViewPort": "#task_view", "scrollView": "#progress",
        "houses": [f"#house{i}" for i in range(len(HOUSES))],
        "senderNames": [r[0] for r in SENDERS], "subjects": [r[1] for r in SENDERS], "body": [r[2] for r in SENDERS],
        "senderSprites": [f"Senders/{i}" for i in range(len(SENDERS))],
        "emailPrefab": "#email_template", "emailScreen": "#email_screen", "emailpanel": "#email_panel",
        "openedEmailPanel": "#opened_email",
        "topPanel": ["#top_panel", "#top_place_banner", "#top_place"],
        "MainMenu": "#main_menu", "pauseScreenPanel": "#pause", "settingsPanel": "#settings", "tabScreeenPanel": "#tab_screen",
        "ExitConfoPanel": "#exit_confirmation", "RestartConfoPanel": "#restart_confirmation", "BackgroundOverlay": "#overlay", "LoadingScreen": "#loading",
        "instructionPanel": "#instruction_panel", "joyStickPanel": "#joystick_panel", "toolsPanel": "#tools_panel",
        "touchFieldPanel": "#touch_panel", "exitButton": "#exit_button", "tabButton": "#tab_button", "roomName": "#room_name",
        "pauseButton": "#pause_button",
        "MusicAudio": "#music", "TrashAudio": "#trash_audio", "OpenDoorAudio": "#door_open_audio",
        "CloseDoorAudio": "#door_close_audio",
        "tutorialPanel": "#intro", "skip_Tutorial": "#tutorial_overlay", "taskPointer": "#task_pointer", "ratePanel": "#rate_panel",
    }


def player_fields():
    return {
        "//": "Walk 2.6 m/s, run 4.5 m/s; a footstep every ~0.6 s walking; gentle bob and a 3 degree run kick "
              "(a phone held close makes big camera motion queasy); look 0.16 degrees per dragged pixel.",
        # Metres per second: an unhurried indoor walk, and a jog that still stops short at a door.
        "m_WalkSpeed": 2.6, "m_RunSpeed": 4.5,
        # The step cycle grows by about twice the speed a second, so 3.2 gives a step every 0.6 s walking
        # and every 0.5 s running (0.7 stretches the running stride).
        "m_StepInterval": 3.2, "m_RunstepLenghten": 0.7,
        "m_StickToGroundForce": 10, "m_GravityMultiplier": 2,
        "m_UseFovKick": True, "m_UseHeadBob": True,
        # Degrees and seconds: a small widening when running starts, eased back as fast.
        "m_FovKick": {"increase": 3, "timeToIncrease": 0.6, "timeToDecrease": 0.6},
        # Metres: a few centimetres of sway; larger ranges read as seasickness on a phone screen.
        "m_HeadBob": {"horizontalRange": 0.05, "verticalRange": 0.06, "verticalToHorizontalRatio": 2},
        "m_JumpBob": {"duration": 0.2, "amount": 0.08},
        "m_FootstepSounds": [f"Sounds/Footstep {i}" for i in range(4)], "m_LandSound": "Sounds/Land",
        # Degrees per dragged pixel: a drag across the 880 px touch area turns about 140 degrees; pitch a
        # little slower so looking down at the floor is easy to stop.
        "m_MouseLook": {"XSensitivity": 0.16, "YSensitivity": 0.13, "MinimumX": -80, "MaximumX": 80},
    }


PANELS_OVERLAY, PANELS_REST = [], []


def overlay_first(ps):
    # The in-game HUD comes first, so the dimming overlay, the main menu and every panel draw over it
    # (and take the touches meant for it); the overlay sits under every panel, the main menu
    # included (it is shown when the main menu opens over the game).
    PANELS_OVERLAY[:] = [p for p in ps if p.get("id") == "overlay"]
    PANELS_REST[:] = [p for p in ps if p.get("id") != "overlay"]
    return True


def save_notice():
    # Over everything, just under the top bar: what is wrong with the player's save, if anything.
    # A tap on the card puts it away.
    card = node("Card", (0, 0), (980, 124), [image("Sprites/Panel", INK, sliced=[32, 32, 32, 32]),
                                             comp("Button", onClick=[call("Dismiss", "#save_notice", component="SaveNotice")])],
                [node("Text", (0, 0), (930, 108), [text("", 24, "#ffffff", bold=True)], id="save_notice_text")],
                active=False, id="save_notice_card", anchors=TOP, safe=True)
    comps = [] if "SaveNotice" in PENDING else [comp("SaveNotice", card="#save_notice_card", text="#save_notice_text", showSeconds=12)]
    return node("Save Notice", (W / 2, H - 170), None, comps, [card], id="save_notice")


def scene():
    canvas = node("Canvas", (0, 0), None, [comp("Canvas")],
                  overlay_first(panels()) and (hud() + [PANELS_OVERLAY[0]] + [main_menu()] + PANELS_REST + templates()) +
                  [node("Top Place Banner", (W / 2, H - 48 - 60), id="top_place_banner"), node("Top Place", (W / 2, H - 48), id="top_place"),
                   save_notice()])
    # Names of the HUD pieces the room label and progress widget use.
    for n in canvas["children"]:
        if n.get("id") == "top_panel":
            for m in n["children"]:
                if m.get("id") == "room_name":
                    m["children"][0]["id"] = "room_name_text"
    return {"objects": world() + [canvas, turn_phone()]}


def turn_phone():
    # Over everything, adverts included: while the screen stands upright the game holds still under
    # this screen, and goes on where it was when the phone is turned back.
    screen = full_screen("Turn Phone", [
        node("Background", (0, 0), (W, H), [image("Sprites/Menu Background", cover=True)], anchors=STRETCH),
        node("Card", (0, 0), (900, 520), [image("Sprites/Panel", PANEL, sliced=[32, 32, 32, 32])], [
            node("Icon", (0, 90), (220, 220), [image("Sprites/Rotate Right", ACCENT, raycast=False, aspect=True)]),
            node("Text", (0, -120), (840, 120), [text("Turn your phone sideways", 56, INK, bold=True, font="Comfortaa")]),
        ]),
    ], active=False, id="turn_phone")
    return node("Turn Phone Canvas", (0, 0), None, [comp("Canvas", sortOrder=5000), comp("PortraitGuard", panel="#turn_phone")],
                [screen])


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../content/scenes/SampleScene.json")
    with open(out, "w") as f:
        f.write("// Written by tools/scenegen/sample_scene.py: change the layout there and run it again.\n")
        json.dump(scene(), f, indent=1, ensure_ascii=False)
        f.write("\n")
