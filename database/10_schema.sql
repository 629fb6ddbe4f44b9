-- Tables of the input side, for both engines. The script runner fills in the few words that
-- differ: {{ci}} (case-insensitive comparison), {{datetime}}, {{double}}, {{binary}} and
-- {{identity}} (an integer key the database numbers itself).
-- Widths are character counts (entry boxes cap input at them); record numbers and operator
-- codes compare without regard to letter case, as the centre's first database server did.

create table qavo_jbxx (
    bianh    varchar(10) {{ci}} not null unique,
    xingm    varchar(10),
    xingb    varchar(2),
    zunc     varchar(4),
    shenfzh  varchar(18),
    nianl    decimal(18,0),
    minz     varchar(10),
    zhiy     varchar(30),
    hunyzk   varchar(8),
    wenhcd   varchar(10),
    gongzdw  varchar(50),
    tongxdz  varchar(50),
    lianxfs  varchar(20),
    youj     varchar(50),
    lurrq    {{datetime}},
    zhaop    varchar(10)
);

create table qavo_id (
    qavo_id  integer not null unique,
    bianh    varchar(10) {{ci}},
    cis      integer,
    id       varchar(10),
    zhuangt  varchar(10),
    lurrq    {{datetime}}
);
create index ix_qavo_id_bianh on qavo_id (bianh);
create index ix_qavo_id_lurrq on qavo_id (lurrq);

create table qavo_mqzk (
    mqzk_id    varchar(20),
    qavo_id    integer,
    bianh      varchar(10) {{ci}},
    lurrq      {{datetime}},
    manxzqgy   varchar(20),
    naoxs      varchar(20),
    qitxzb     varchar(20),
    feia       varchar(20),
    feiqz      varchar(20),
    guanxb     varchar(20),
    yixtnb     varchar(20),
    ruxzs      varchar(20),
    xiaoc      varchar(20),
    erxtnb     varchar(20),
    qit        varchar(20),
    gaoxy      varchar(20),
    feixb      varchar(20),
    ruxa       varchar(20),
    naocx      varchar(20),
    xiantxxzb  varchar(20),
    qianlxa    varchar(20),
    gaoxyxxzb  varchar(20),
    qitnr      varchar(20),
    pilcd      varchar(20),
    tizbh      varchar(20),
    shifjtz    varchar(20),
    shifcxy    varchar(20),
    shifcxz    varchar(20),
    shiftt     varchar(20),
    shifbzc    varchar(20),
    jiazs_gxy  varchar(20),
    jiazs_1tnb varchar(20),
    jiazs_2tnb varchar(20),
    jiazs_gxz  varchar(20),
    jiazs_gxb  varchar(20),
    jiazs_nxs  varchar(20),
    jiazs_nzz  varchar(20),
    jiazs_ncx  varchar(20),
    jiazs_fp   varchar(20)
);
create index ix_qavo_mqzk_key on qavo_mqzk (bianh, qavo_id);

create table qavo_ssyy (
    ssyy_id   char(10),
    qavo_id   integer,
    bianh     varchar(10) {{ci}},
    lurrq     {{datetime}},
    zufsbl    varchar(20),
    douzpsrl  varchar(20),
    naizpsrl  varchar(20),
    meitsc    varchar(20),
    meitsg    varchar(20),
    meitjd    varchar(20),
    meitzyr   varchar(20),
    meityxb   varchar(20),
    meitjye   varchar(20),
    meitgr    varchar(20),
    meitjl    varchar(20),
    meitbj    varchar(20),
    meitgj    varchar(20),
    meitzwy   varchar(20),
    meitsy    varchar(20),
    meitjcfp  varchar(20)
);
create index ix_qavo_ssyy_key on qavo_ssyy (bianh, qavo_id);

create table qavo_ydfs (
    ydfs_id   char(10),
    qavo_id   integer,
    bianh     varchar(10) {{ci}},
    lurrq     {{datetime}},
    meizgzts  varchar(20),
    zuozsj    varchar(20),
    chuxfs    varchar(20),
    duanlfs   varchar(100),
    duanlcs   varchar(20),
    duanlsj   varchar(20),
    yundjg    varchar(20)
);
create index ix_qavo_ydfs_key on qavo_ydfs (bianh, qavo_id);

create table qavo_shfs (
    shfs_id    char(10),
    qavo_id    integer,
    bianh      varchar(10) {{ci}},
    lurrq      {{datetime}},
    beidxy     varchar(20),
    shifxy     varchar(20),
    xiyzs      varchar(20),
    yanl       varchar(20),
    shifyj     varchar(20),
    yinjzl_bj  varchar(20),
    yinjzl_pj  varchar(20),
    yinjzl_gj  varchar(20),
    yinjzl_qt  varchar(20),
    meirjl     varchar(20),
    shifjlcp   varchar(20),
    shifcs     varchar(20),
    shifzz     varchar(20),
    shuimzk    varchar(20),
    shuimsj    varchar(20),
    shifay     varchar(20)
);
create index ix_qavo_shfs_key on qavo_shfs (bianh, qavo_id);

create table qavo_tgjc (
    tgjc_id    char(10),
    qavo_id    integer,
    bianh      varchar(10) {{ci}},
    lurrq      {{datetime}},
    sheng      decimal(18,2),
    tiz        {{double}},
    tizzs      {{double}},
    yaow       {{double}},
    tunw       {{double}},
    shousy     decimal(18,0),
    shuzy      decimal(18,0),
    zuoxsfd    varchar(2),
    zongdgc    {{double}},
    ganysz     {{double}},
    gaomdzdb   {{double}},
    dimdzdb    {{double}},
    kongfxt    {{double}},
    canhexsxt  {{double}},
    tanghxhdb  {{double}},
    xuens      varchar(20),
    zhifg_bc   varchar(20)
);
create index ix_qavo_tgjc_key on qavo_tgjc (bianh, qavo_id);

create table sys_yhxx (
    yonghdm  varchar(12) {{ci}} not null unique,
    yonghmc  varchar(50),
    mim      varchar(255),
    quanx    varchar(255)
);

create table qavo_pgzx (
    danwdm   text,
    danwmc   text,
    dizl     text,
    lianxfs  text,
    beiz     text
);

create table sys_bgfm (
    tup_id   integer,
    beijtp   {{binary}}
);

create table qavo_sjzd (
    biaomc     varchar(20),
    duiykjmc   varchar(20),
    duiyzd     varchar(20),
    duiyz      varchar(20),
    beiz       varchar(20),
    min_value  decimal(18,2),
    max_value  decimal(18,2),
    danw       varchar(20)
);
create unique index ix_qavo_sjzd_key on qavo_sjzd (biaomc, duiyzd);

create table qavo_sjzd_ts (
    id       {{identity}},
    xiangm   varchar(20),
    zhuangt  varchar(20),
    jib      varchar(30),
    tis      text
);
create index ix_qavo_sjzd_ts_xiangm on qavo_sjzd_ts (xiangm, jib);

create view v_qavo_jbxx as
    select i.bianh, i.qavo_id, i.zhuangt, i.lurrq, j.xingm, j.xingb, j.nianl
    from qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh;
