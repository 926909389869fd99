#!/usr/bin/env python3
"""Writes dxf_comments_no_extents.dxf: a drawing laid out the way LibreCAD writes one (a 999 comment
first, $EXTMIN and $EXTMAX left at +1e20 and -1e20) with further comments inside its sections."""


def groups(*pairs):
    return "".join(f"{code}\n{value}\n" for code, value in pairs)


text = groups(
    (999, "dxfrw 0.6.3"),
    (0, "SECTION"), (2, "HEADER"),
    (9, "$ACADVER"), (1, "AC1021"),
    (9, "$EXTMIN"), (10, "1e+20"), (20, "1e+20"), (30, "1e+20"),
    (9, "$EXTMAX"), (10, "-1e+20"), (20, "-1e+20"), (30, "-1e+20"),
    (0, "ENDSEC"),
    (0, "SECTION"), (2, "TABLES"),
    (0, "TABLE"), (2, "LAYER"), (70, "1"),
    (999, "a comment inside a table"),
    (0, "LAYER"), (2, "OUTLINE"), (70, "0"), (62, "1"), (6, "CONTINUOUS"),
    (0, "ENDTAB"),
    (0, "ENDSEC"),
    (0, "SECTION"), (2, "ENTITIES"),
    (0, "LINE"), (8, "OUTLINE"), (10, "10.0"), (20, "10.0"), (11, "110.0"), (21, "60.0"),
    (999, "a comment between the groups of an entity"),
    (0, "CIRCLE"), (8, "OUTLINE"), (10, "60.0"), (20, "35.0"), (40, "20.0"),
    (0, "ARC"), (8, "OUTLINE"), (10, "110.0"), (20, "60.0"), (999, "inside the arc"), (40, "10.0"),
    (50, "0.0"), (51, "90.0"),
    (0, "ENDSEC"),
    (0, "EOF"),
)
with open("dxf_comments_no_extents.dxf", "w", newline="\r\n") as f:
    f.write(text)
