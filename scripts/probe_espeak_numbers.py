#!/usr/bin/env python3
"""Asks eSpeak NG how each of its languages reads a number, and prints the rows of
src/voice/numberforms.cpp: the decimal sign the voice reads as one (the other sign being read as
a group separator, "1.234" said as 1234), and how it says a minus before a number: the minus
sign U+2212, the hyphen, or neither (the language's word is handed then). A sign counts as said
when it changes the reading and the voice does not switch to English for it.

Run it after an eSpeak NG update and paste its output into the table; the voice tests check the
table against the installed eSpeak NG."""
import subprocess


def read(voice, text):
    out = subprocess.run(["espeak-ng", "-q", "-x", "-v", voice, "--", text],
                         capture_output=True, text=True).stdout
    return out


def plain(phonemes):
    # Pauses and stress marks differ between a number read whole and read in parts.
    for mark in ["_!", "_|", "_:", "_", "'", ","]:
        phonemes = phonemes.replace(mark, "")
    return "".join(phonemes.split())


def said(voice, text, without):
    reading = read(voice, text)
    return "(en)" not in reading and plain(reading) != plain(read(voice, without))


def main():
    lines = subprocess.run(["espeak-ng", "--voices"], capture_output=True, text=True).stdout.splitlines()[1:]
    seen = set()
    for line in lines:
        language = line.split()[1]
        if language in seen or language.startswith("en"):
            continue
        seen.add(language)
        whole = plain(read(language, "1234"))
        if plain(read(language, "1.234")) == whole and plain(read(language, "1,234")) != whole:
            decimal = ","
        elif plain(read(language, "1,234")) == whole:
            decimal = "."
        else:  # neither is a group separator: the one it says a word for, the comma first
            decimal = "," if said(language, "1,5", "1 5") else "."
        if said(language, "x \u22125", "x 5"):
            minus = "Sign"
        elif said(language, "x -5", "x 5") and said(language, "x, -5", "x, 5"):
            minus = "Hyphen"
        else:
            minus = "Word"
        print(f'    {{"{language}", \'{decimal}\', Minus::{minus}}},')


if __name__ == "__main__":
    main()
