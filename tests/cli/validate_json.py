#!/usr/bin/python3
"""Validates tallowmere-cli output against one of the schemas in schema/.

usage: validate_json.py SCHEMA_DIR NAME [--lines] < OUTPUT

NAME is a file in SCHEMA_DIR (info.schema.json). With --lines every line of the input is one
document (list --jsonl). Every schema in the folder is first checked against the draft 2020-12
meta-schema and for closed objects (additionalProperties false wherever properties are listed).
Exit status: 0 valid, 1 not valid (the reasons on standard error), 2 a broken schema or usage.
When everything is valid it prints "valid" on standard output, for callers that cannot see the
exit status.
"""
import json
import os
import sys

import jsonschema


def reject_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in object: " + ", ".join(sorted({k for k in keys if keys.count(k) > 1})))
    return dict(pairs)


def open_objects(schema, where="#"):
    """Places of object schemas that list properties without additionalProperties false."""
    found = []
    if isinstance(schema, dict):
        if "properties" in schema and schema.get("additionalProperties") is not False:
            found.append(where)
        for key, value in schema.items():
            found += open_objects(value, where + "/" + key)
    elif isinstance(schema, list):
        for i, value in enumerate(schema):
            found += open_objects(value, where + "/" + str(i))
    return found


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--lines"):
        print(__doc__, file=sys.stderr)
        return 2
    folder, name, lines = argv[1], argv[2], len(argv) == 4
    store = {}
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".schema.json"):
            continue
        with open(os.path.join(folder, entry), encoding="utf-8") as f:
            schema = json.load(f, object_pairs_hook=reject_duplicates)
        jsonschema.Draft202012Validator.check_schema(schema)
        if schema.get("$id", "").rsplit("/", 1)[-1] != entry:
            print(f"{entry}: $id does not end in the file's name", file=sys.stderr)
            return 2
        opened = open_objects(schema)
        if opened:
            print(f"{entry}: objects without additionalProperties false at {', '.join(opened)}", file=sys.stderr)
            return 2
        store[schema["$id"]] = schema
    schema = next((s for s in store.values() if s["$id"].rsplit("/", 1)[-1] == name), None)
    if schema is None:
        print(f"no schema {name} in {folder}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft202012Validator(
        schema, resolver=jsonschema.RefResolver.from_schema(schema, store=store))

    text = sys.stdin.buffer.read().decode("utf-8")
    documents = text.splitlines() if lines else [text]
    if not documents:
        print("no document to validate", file=sys.stderr)
        return 1
    bad = 0
    for number, document in enumerate(documents, 1):
        try:
            value = json.loads(document, object_pairs_hook=reject_duplicates)
        except ValueError as e:
            print(f"document {number}: not JSON: {e}", file=sys.stderr)
            bad += 1
            continue
        for error in validator.iter_errors(value):
            print(f"document {number}: {error.json_path}: {error.message}", file=sys.stderr)
            bad += 1
    if bad:
        return 1
    print("valid")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
