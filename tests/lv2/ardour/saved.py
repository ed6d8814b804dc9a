"""What an Ardour session saved of Sorvel's LV2: the port values in the session file and the plug-in's
own state (the state.ttl of the state folder the session names), with 1.1's and 1.2.0's StateString
decoded from JUCE's base 64.
  saved.py SESSION_DIR SNAPSHOT
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_state(text):
    size, chars = text.split(".", 1)
    value = sum(JUCE_BASE64.index(c) << (6 * i) for i, c in enumerate(chars))
    xml = value.to_bytes(len(chars), "little")[8:int(size)].decode()  # past the binary header
    return ", ".join(f"{k} {v}" for k, v in re.findall(r'id="(\w+)" value="([^"]*)"', xml))


def main(folder, snapshot):
    session = ET.parse(os.path.join(folder, snapshot + ".ardour"))
    for proc in session.iter("Processor"):
        if "quillane" not in proc.get("unique-id", ""):
            continue
        lv2 = proc.find("lv2")
        ports = ", ".join(f"{p.get('symbol')} {p.get('value')}" for p in lv2.iter("Port"))
        print(f"saved ports: {ports}")
        state = os.path.join(folder, "plugins", proc.get("id"), lv2.get("state-dir"), "state.ttl")
        turtle = open(state).read()
        block = re.search(r"state:state \[(.*?)\]\s*\.", turtle, re.S)
        properties = re.findall(r'<([^>]+)>\s+("[^"]*"(?:\^\^\S+)?)', block.group(1) if block else "")
        for key, value in properties:
            if key.endswith(":StateString"):
                value = f"(StateString) {juce_state(value.split(chr(34))[1])}"
            print(f"saved state ({lv2.get('state-dir')}): <{key}> {value}")
        if not properties:
            print(f"saved state ({lv2.get('state-dir')}): no property")


if __name__ == "__main__":
    main(*sys.argv[1:])
