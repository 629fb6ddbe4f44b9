-- Result tables of the health risk analysis, created afresh for every connection as temporary
-- tables: each workstation (each connection) computes and reads its own rows, and two
-- workstations analysing at the same moment never overwrite each other's results.
-- Every computation deletes all rows of its table and inserts the new ones.
-- PostgreSQL folds the upper-case column names of qavo_shfs_wxys to lower case; the program
-- reads them by name without regard to case.

create temporary table qavo_gxy (
    gxyjb  varchar(20),
    gxy1   decimal(18,0)
);

create temporary table qavo_gxb (
    gxbid    varchar(20),
    gxbbwxx  {{double}}
);

create temporary table qavo_ncz (
    nczid    varchar(20),
    nczbwxx  {{double}}
);

create temporary table qavo_tnb (
    tnbid    varchar(20),
    tnbpgxx  {{double}}
);

create temporary table qavo_ssyypg (
    mingc  varchar(20),
    neir   varchar(20),
    zhis   integer
);

create temporary table qavo_ydcf (
    jianyydl  varchar(20),
    yundfs    varchar(50),
    yundsj    varchar(200),
    yundqd    varchar(50),
    yundpd    varchar(100)
);

create temporary table qavo_shfs_wxys (
    id      {{identity}},
    TZZS    varchar(30),
    TZZSTS  text,
    TC      varchar(30),
    TCTS    text,
    TG      varchar(30),
    TGTS    text,
    HDL     varchar(30),
    HDLTS   text,
    LDL     varchar(30),
    LDLTS   text,
    YAOW    varchar(30),
    YAOWTS  text,
    ZIFG    varchar(30),
    ZIFGTS  text
);

-- The twelve judgement columns in the order of the examination values they judge.
create temporary table qavo_tgjc_pd (
    pd_tizzs      varchar(10),
    pd_shousy     varchar(10),
    pd_shuzy      varchar(10),
    pd_zongdgc    varchar(10),
    pd_ganysz     varchar(10),
    pd_gaomdzdb   varchar(10),
    pd_dimdzdb    varchar(10),
    pd_kongfxt    varchar(10),
    pd_canhexsxt  varchar(50),
    pd_tanghxhdb  varchar(10),
    pd_xuens      varchar(10),
    pd_yaow       varchar(20)
);
