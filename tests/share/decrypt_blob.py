#!/usr/bin/python3
"""Opens a share blob with an independent AES-256-GCM (python3-cryptography).

    decrypt_blob.py KEY_TEXT BLOB_FILE

Prints one JSON object: the metadata record's text, the plaintext size of every data record, the
additional data each was sealed with, and the SHA-256 of the data. Exits 1 when a record fails.
"""

import base64
import hashlib
import json
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

key = base64.urlsafe_b64decode(sys.argv[1] + "=" * (-len(sys.argv[1]) % 4))
blob = open(sys.argv[2], "rb").read()
aes = AESGCM(key)
assert blob[:5] == b"ORVS1", "magic"
pos, counter = 5, 0
meta, sizes, aads = None, [], []
digest = hashlib.sha256()
while pos < len(blob):
    length = int.from_bytes(blob[pos:pos + 4], "big")
    record = blob[pos + 4:pos + 4 + length]
    pos += 4 + length
    nonce = b"\0\0\0\0" + counter.to_bytes(8, "big")
    if counter == 0:
        meta = aes.decrypt(nonce, record, b"meta").decode()
    else:
        aad = b"\x01" if pos == len(blob) else b"\x00"
        plain = aes.decrypt(nonce, record, aad)
        sizes.append(len(plain))
        aads.append(aad[0])
        digest.update(plain)
    counter += 1
print(json.dumps({"meta": meta, "sizes": sizes, "aads": aads, "sha256": digest.hexdigest()}, ensure_ascii=False))
