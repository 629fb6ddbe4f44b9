-- Lookup tables of the health risk analysis (read only). The band tables hold one row per
-- band: the inclusive upper bound of the band and the value for a man (nan) and a woman (nv).
-- The first band whose bound is at or above a person's age or measured value is the one taken.

-- Age bands of the three disease indices: the index of an average person of that age and sex.
create table qavo_nl_gxb (
    nianl  integer not null,
    nan    float,
    nv     float
);
create table qavo_nl_ncz (
    nianl  integer not null,
    nan    float,
    nv     float
);
create table qavo_nl_tnb (
    nianl  integer not null,
    nan    float,
    nv     float
);

-- Point tables of the coronary heart disease index and the diabetes index.
create table qavo_sbp_gxb (
    sbp_zs  float not null,
    nan     float,
    nv      float
);
create table qavo_dbp_gxb (
    dbp_zs  float not null,
    nan     float,
    nv      float
);
create table qavo_tc_gxb (
    tc_zs  float not null,
    nan    float,
    nv     float
);
create table qavo_tzzs_gxb (
    tzzs_zs  float not null,
    nan      float,
    nv       float
);
create table qavo_tzzs_tnb (
    tzzs_zs  float not null,
    nan      float,
    nv       float
);

-- Ideal body weight (kg) by age band (rows, nianl = upper bound) and body height (columns,
-- named by the height in centimetres, ascending).
create table qavo_lxtz_nan (
    nianl  integer not null,
    "140"  float,
    "141"  float,
    "142"  float,
    "143"  float,
    "144"  float,
    "145"  float,
    "146"  float,
    "147"  float,
    "148"  float,
    "149"  float,
    "150"  float,
    "151"  float,
    "152"  float,
    "153"  float,
    "154"  float,
    "155"  float,
    "156"  float,
    "157"  float,
    "158"  float,
    "159"  float,
    "160"  float,
    "161"  float,
    "162"  float,
    "163"  float,
    "164"  float,
    "165"  float,
    "166"  float,
    "167"  float,
    "168"  float,
    "169"  float,
    "170"  float,
    "171"  float,
    "172"  float,
    "173"  float,
    "174"  float,
    "175"  float,
    "176"  float,
    "177"  float,
    "178"  float,
    "179"  float,
    "180"  float,
    "181"  float,
    "182"  float,
    "183"  float,
    "184"  float,
    "185"  float,
    "186"  float,
    "187"  float,
    "188"  float,
    "189"  float,
    "190"  float,
    "191"  float,
    "192"  float,
    "193"  float,
    "194"  float,
    "195"  float,
    "196"  float,
    "197"  float,
    "198"  float,
    "199"  float,
    "200"  float
);
create table qavo_lxtz_nv (
    nianl  integer not null,
    "140"  float,
    "141"  float,
    "142"  float,
    "143"  float,
    "144"  float,
    "145"  float,
    "146"  float,
    "147"  float,
    "148"  float,
    "149"  float,
    "150"  float,
    "151"  float,
    "152"  float,
    "153"  float,
    "154"  float,
    "155"  float,
    "156"  float,
    "157"  float,
    "158"  float,
    "159"  float,
    "160"  float,
    "161"  float,
    "162"  float,
    "163"  float,
    "164"  float,
    "165"  float,
    "166"  float,
    "167"  float,
    "168"  float,
    "169"  float,
    "170"  float,
    "171"  float,
    "172"  float,
    "173"  float,
    "174"  float,
    "175"  float,
    "176"  float,
    "177"  float,
    "178"  float,
    "179"  float,
    "180"  float,
    "181"  float,
    "182"  float,
    "183"  float,
    "184"  float,
    "185"  float,
    "186"  float,
    "187"  float,
    "188"  float,
    "189"  float,
    "190"  float,
    "191"  float,
    "192"  float,
    "193"  float,
    "194"  float,
    "195"  float,
    "196"  float,
    "197"  float,
    "198"  float,
    "199"  float,
    "200"  float
);
