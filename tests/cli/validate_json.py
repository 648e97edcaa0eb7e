"""Validates JSON documents against a JSON schema with python3-jsonschema.

usage: validate_json.py SCHEMA FILE...

The schema is first checked against its own draft's meta-schema. Prints each error with its
place in the document and exits 1 when a document does not validate, 2 when the schema is bad.
"""
import json
import sys

import jsonschema


def main(arguments):
    with open(arguments[0], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    try:
        validator_class.check_schema(schema)
    except jsonschema.exceptions.SchemaError as error:
        print(f"{arguments[0]}: not a valid schema: {error.message}")
        return 2
    validator = validator_class(schema)
    failed = False
    for name in arguments[1:]:
        with open(name, encoding="utf-8") as document_file:
            document = json.load(document_file)
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
            place = "/".join(str(part) for part in error.path)
            print(f"{name}: /{place}: {error.message}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
