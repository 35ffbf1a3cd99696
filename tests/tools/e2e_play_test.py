#!/usr/bin/env python3
"""Playing end to end beyond the forms of the show: a start position from the command line, a show
opened from a show's object and left again through the run stack, the slides' objects that open a
dialog, hover and jump, and a paused show that still answers the pointer, help and a step. vykviewer runs under
Xvfb; what it shows is read back from its window. Arguments: the folder of the built tools and,
optionally, one scenario."""
import os
import sys

from e2e_common import (DEADLINE, MainRoad, centre, check, fraction_near, hex_rgb, open_mainroad, pause_on_slide_1, run,
                        scenario)


@scenario("start_at_slide")
def start_at_slide(s):
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    # "-slide 4" starts at slide 4 (a cut), "-time 13000" inside it: the first slide on screen is
    # slide 4, never slide 1.
    for args in (["-slide", "4"], ["-time", "13000"]):
        p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]), *args)
        p.find_window(road.caption)
        img = p.wait_shot(lambda img: road.shown_slide(img) != 0, f"a slide on screen with {args}")
        check(road.shows_slide(img, 4), f"with {args} the first slide shown is {road.describe(img)}, expected slide 4")
        p.focus()
        p.key("Escape")
        check(p.wait_exit(DEADLINE) == 0, f"Esc did not end the player started with {args} with status 0")


@scenario("show_from_show_and_back")
def show_from_show_and_back(s):
    p, road = open_mainroad(s, "runshow")
    # Held on slide 1 (the show may have passed it before its window was seen, and plays on
    # past it while shots are taken).
    pause_on_slide_1(p, road)
    # The marker box of slide 1 opens the other show, which comes back when it is closed.
    p.click(*centre(road.marker(1)[0]))
    other = "Other Road"
    p.find_window(other)
    grey = (0x40, 0x40, 0x40)
    full = (0, 0, *road.expect["design"])
    p.wait_shot(lambda img: fraction_near(img, full, grey) >= 0.9 or
                fraction_near(img, full, (0x80, 0x80, 0x80)) >= 0.9, "the other show's slides")
    p.key("Escape")
    # Closed by an action, the other show gives way to the main road at the slide it left.
    p.find_window(road.caption)
    p.wait_slide(road, 1, "slide 1 of the main road after closing the other show")
    check(p.running(), "closing the other show ended the player")
    p.focus()
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc on the main road ended the player with status {code}, expected 0")


@scenario("slide_objects_act")
def slide_objects_act(s):
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]), "-slide", "4")
    p.find_window(road.caption)
    p.wait_slide(road, 4, "slide 4 after starting with -slide 4")
    p.focus()
    # Slide 4's box opens the dialog "Prices"; Esc closes it.
    prices = road.slide_entry(4, "prices")
    p.click(*prices["center"])
    rect, rgb = road.dialog("Prices")
    p.wait_shot(lambda img: fraction_near(img, rect, rgb) >= 0.9, "the dialog 'Prices' after a click on its box")
    p.key("Escape")
    p.wait_shot(lambda img: fraction_near(img, rect, rgb) < 0.5, "the dialog 'Prices' closed after Esc")
    # Slide 5 repeats its own part: its "Aqua" button shows its hover image and goes to slide 2.
    p.key("Right")
    p.wait_slide(road, 5, "slide 5 after Right")
    aqua = road.slide_entry(5, "aqua")
    p.move(*aqua["center"])
    p.wait_shot(lambda img: fraction_near(img, tuple(aqua["rect"]), hex_rgb(aqua["hover_color"])) >= 0.8,
                "the Aqua button's hover image under the pointer")
    p.click(*aqua["center"])
    p.wait_slide(road, 2, "slide 2 after a click on the Aqua button")
    # The last slide holds at the end; its text takes its hover colour and goes to the first slide.
    p.key("End")
    p.wait_slide(road, len(road.slides), "the last slide after End")
    again = road.slide_entry(len(road.slides), "again")
    text_rect = tuple(again["rect"])
    p.move(*again["center"])
    p.wait_shot(lambda img: fraction_near(img, text_rect, hex_rgb(again["hover_color"])) >= 0.02,
                "the text's hover colour under the pointer")
    p.click(*again["center"])
    p.wait_slide(road, 1, "slide 1 after a click on the last slide's text")


@scenario("paused_show_reacts")
def paused_show_reacts(s):
    p, road = open_mainroad(s)
    pause_on_slide_1(p, road)
    # Paused, the themed button still shows its hover image under the pointer.
    button = road.slide_entry(1, "next")
    p.move(*button["center"])
    p.wait_shot(lambda img: fraction_near(img, tuple(button["rect"]), hex_rgb(button["hover_color"])) >= 0.8,
                "the button's hover image under the pointer while paused")
    p.move(*road.empty_point())
    # Help opens and closes, and Right shows slide 2 fully (past its push).
    p.key("F1")
    p.wait_shot(road.shows_help, "the help dialog after F1 while paused")
    p.key("Escape")
    p.wait_shot(lambda img: not road.shows_help(img), "the help dialog closed after Esc while paused")
    p.wait_still()
    p.key("Right")
    p.wait_slide(road, 2, "slide 2 after Right while paused")


if __name__ == "__main__":
    sys.exit(run(__file__))
