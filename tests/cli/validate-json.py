"""Checks output of mpegheader-cli against its JSON Schema.

    validate-json.py SCHEMA OUTPUT (document | lines)

"document" is the output of --json: one JSON array. "lines" is the output of --json-lines: one
JSON object per line, every line ended by a line break. Prints what does not fit and exits with
1, or exits with 0 when everything fits.
"""
import json
import sys

import jsonschema


def no_duplicate_keys(pairs):
    keys = [key for key, _ in pairs]
    duplicates = sorted({key for key in keys if keys.count(key) > 1})
    if duplicates:
        raise ValueError(f"duplicate keys {duplicates}")
    return dict(pairs)


def pieces(text, layout):
    """The JSON texts of the output, each with where it stands."""
    if layout == "document":
        return [("output", text)]
    if text and not text.endswith("\n"):
        raise ValueError("the last line has no line break")
    return [(f"line {number}", line) for number, line in enumerate(text.split("\n")[:-1], 1)]


def main():
    schema_path, output_path, layout = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    # Strict UTF-8: output that is not fails here.
    with open(output_path, encoding="utf-8", errors="strict") as output_file:
        text = output_file.read()
    problems = []
    try:
        parts = pieces(text, layout)
    except ValueError as error:
        parts = []
        problems.append(str(error))
    for where, part in parts:
        try:
            value = json.loads(part, object_pairs_hook=no_duplicate_keys)
        except ValueError as error:
            problems.append(f"{where}: not JSON: {error}")
            continue
        expected = list if layout == "document" else dict
        if not isinstance(value, expected):
            problems.append(f"{where}: not a JSON {'array' if expected is list else 'object'}")
            continue
        error = jsonschema.exceptions.best_match(validator.iter_errors(value))
        if error is not None:
            path = "/".join(str(step) for step in error.absolute_path)
            problems.append(f"{where}: at /{path}: {error.message}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
