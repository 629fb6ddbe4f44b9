-- How the columns of a laboratory's or examination station's file map to the program's fields,
-- remembered for every header the centre has imported once, so that every workstation offers the
-- same mapping again. biaotgy is the SHA-1 (hex) of the header as the file has it (cells joined
-- by a tab); yings is the mapping as JSON: {"header cell": "column", ...}.
create table if not exists qavo_drys (
    biaotgy  char(40) not null primary key,
    biaot    text not null,
    yings    text not null,
    lurrq    {{datetime}}
);
