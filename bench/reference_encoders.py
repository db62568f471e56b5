"""The reference encoders for bench/file-export-bench.mjs, run by Debian's
/usr/bin/python3 (with python3-pil). Loads the picture once, then answers
one JSON line per request line on standard input:
  {"op": "png" | "jpg" | "webp", "out": path}  -> {"ms", "bytes"}
  {"op": "zlib", "inputs": [raw layer files]}   -> {"ms", "bytes"}
PNG at compress level 6, JPEG at quality 92 (PIL's default 4:2:0), WebP
lossless at its fastest method 0; zlib level 6 on one thread, layer after
layer. Only the encoding and the file write are timed.
  usage: reference_encoders.py STRAIGHT_RGBA WIDTH HEIGHT
"""
import json
import sys
import time
import zlib

from PIL import Image


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, 'rb') as f:
        rgba = Image.frombytes('RGBA', (width, height), f.read())
    rgb = rgba.convert('RGB')
    for line in sys.stdin:
        request = json.loads(line)
        op = request['op']
        if op == 'zlib':
            layers = []
            for name in request['inputs']:
                with open(name, 'rb') as f:
                    layers.append(f.read())
            start = time.perf_counter()
            size = sum(len(zlib.compress(layer, 6)) for layer in layers)
            ms = (time.perf_counter() - start) * 1000
        else:
            start = time.perf_counter()
            if op == 'png':
                rgba.save(request['out'], 'PNG', compress_level=6)
            elif op == 'jpg':
                rgb.save(request['out'], 'JPEG', quality=92)
            elif op == 'webp':
                rgba.save(request['out'], 'WEBP', lossless=True, method=0)
            else:
                raise ValueError(op)
            ms = (time.perf_counter() - start) * 1000
            with open(request['out'], 'rb') as f:
                size = len(f.read())
        print(json.dumps({'ms': ms, 'bytes': size}), flush=True)


main()
