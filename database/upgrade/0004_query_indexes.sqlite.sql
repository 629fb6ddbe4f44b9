-- The query window finds assessments by record number, name, sex with age and entry date, and
-- lists them newest first a page at a time: every combination answers from an index.

-- Dates written by earlier versions in the ISO form "yyyy-MM-ddTHH:mm:ss.zzz" take the stored
-- form "yyyy-MM-dd HH:mm:ss.zzz", in which text order is time order.
update qavo_jbxx set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_id set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_mqzk set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_ssyy set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_ydfs set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_shfs set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';
update qavo_tgjc set lurrq = substr(lurrq, 1, 10) || ' ' || substr(lurrq, 12) where substr(lurrq, 11, 1) = 'T';

-- Newest first and date ranges: the entry date with the assessment number that breaks ties.
drop index if exists ix_qavo_id_lurrq;
create index if not exists ix_qavo_id_lurrq_qavo_id on qavo_id (lurrq, qavo_id);
create index if not exists ix_qavo_id_bianh_qavo_id on qavo_id (bianh, qavo_id);
drop index if exists ix_qavo_id_bianh;
-- Name; sex with age; age alone.
create index if not exists ix_qavo_jbxx_xingm on qavo_jbxx (xingm, bianh);
create index if not exists ix_qavo_jbxx_xingb_nianl on qavo_jbxx (xingb, nianl);
create index if not exists ix_qavo_jbxx_nianl on qavo_jbxx (nianl, bianh);

-- Sorting by a column title: the state with the assessment number; a person's column with
-- the record number, read through a view that takes the persons first, so that each
-- person's assessments follow in number order without sorting the register.
create index if not exists ix_qavo_id_zhuangt_qavo_id on qavo_id (zhuangt, qavo_id);
create index if not exists ix_qavo_jbxx_xingb_bianh on qavo_jbxx (xingb, bianh);
drop view if exists v_qavo_jbxx_ry;
create view v_qavo_jbxx_ry as
    select j.bianh, i.qavo_id, i.zhuangt, i.lurrq, j.xingm, j.xingb, j.nianl
    from qavo_jbxx j cross join qavo_id i
    where i.bianh = j.bianh;
