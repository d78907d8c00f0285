"""Reads frame bodies, each after a 4-byte big-endian length, from the file named by the first
argument, and checks each with an independent decoder: it must decode (text as strict UTF-8) and
re-encode in canonical form to the very same bytes. Prints one line per body: "ok" or what failed."""
import sys

import cbor2

with open(sys.argv[1], "rb") as frames:
    data = frames.read()
position = 0
while position < len(data):
    size = int.from_bytes(data[position:position + 4], "big")
    body = data[position + 4:position + 4 + size]
    position += 4 + size
    try:
        item = cbor2.loads(body)
    except Exception as error:  # the decoder's own errors name the fault
        print(f"undecodable: {error}")
        continue
    again = cbor2.dumps(item, canonical=True)
    print("ok" if again == body else f"not deterministic: {body.hex()} != {again.hex()}")
